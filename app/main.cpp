// The demo's entry point: start-up, the frame loop over the 90-second timeline, and shutdown
// in the exact reverse of start-up.
#include "demo_assets.h"
#include "demo_run.h"
#include "gl_window.h"
#include "picture_prefetch.h"
#include "timeline.h"
#include "timer.h"
#include "os_api.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Escape is down now, or was pressed since the last look.
bool escapePressed() { return GetAsyncKeyState(VK_ESCAPE) != 0; }

// With DEMO_STATS set, the run's frame counts and rate go to standard output at the end.
struct FrameStats {
    long introFrames = 0;
    long mainFrames = 0;
    double seconds = 0.0;
    void print() const {
        if (!std::getenv("DEMO_STATS")) return;
        long frames = introFrames + mainFrames;
        std::printf("frames: intro %ld, main %ld; %.1f frames a second\n", introFrames,
                    mainFrames, seconds > 0.0 ? frames / seconds : 0.0);
    }
};

}  // namespace

int main() {
    // Start-up. The asset set's pictures are decoded while the window comes up; each is
    // handed to its texture in the asset set's order, with the same messages in their place.
    // DEMO_WINDOW=1 (the installed command's --window) asks for an 800 × 600 window instead of
    // the display switched to 800 × 600.
    PicturePrefetch prefetch(demoPictureFiles());
    const char* windowed = std::getenv("DEMO_WINDOW");
    GLWindow window(screenWidth, screenHeight, 32, !(windowed && std::strcmp(windowed, "1") == 0), "Demo");
    // The queue is read from here on, so Ctrl-C or a closed terminal while the files load
    // closes the window at the first frame and the demo ends as on Escape.
    MSG firstLook{};
    PeekMessageA(&firstLook, nullptr, 0, 0, PM_NOREMOVE);
    DemoAssets assets;
    Timer timer;
    // Without a window (no context) the demo still runs its timeline and plays its music.
    if (wglGetCurrentContext()) glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // The run: its timeline fixed from the clock's reading, its starfield laid out.
    DemoRun run(static_cast<float>(timer.elapsed()));
    const MusicPlayer music = window.startMusic(musicFile, 0.0f);
    FrameStats stats;

    // Frame loop.
    bool running = !escapePressed();
    while (running) {
        const float t = static_cast<float>(timer.elapsed());
        const SceneChoice scene = run.drawFrame(t, assets);
        if (scene == SceneChoice::End) break;
        ++(scene == SceneChoice::Intro ? stats.introFrames : stats.mainFrames);
        stats.seconds = t;
        running = window.present() && !escapePressed();
    }

    // Shutdown: the music (faded out, its output closed), the timer, the assets and the window
    // go in reverse order of creation as main returns. A run that ends by the timeline, Escape,
    // a window close or a signal (which closes the window) succeeded.
    stats.print();
    return 0;
}
