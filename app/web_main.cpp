// The demo in a browser: the same window, assets, timeline and frame as the native program,
// driven by the page. The page fetches the data files into the program's folder, then calls
// webLoad; its "click to start" calls webStart, which starts the clock and the music together;
// each animation frame draws the frame of the clock's scene time, as the native loop does,
// until the timeline ends or Escape is pressed, and the page then offers the run again.
// webStill draws the frame of one scene time as a run at 60 frames a second shows it (the
// frame tool's rule) and holds it, so the browser's frame can be compared with that tool's.
#include "demo_assets.h"
#include "demo_run.h"
#include "frame_replay.h"
#include "gl_window.h"
#include "music_player.h"
#include "timeline.h"
#include "timer.h"
#include "web_page.h"

#include <GL/gl.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <memory>

namespace {

// What the page's program keeps between the browser's calls, made in the order of start-up.
struct WebDemo {
    GLWindow window{screenWidth, screenHeight, 32, true, "Demo"};
    std::unique_ptr<DemoAssets> assets;
    std::unique_ptr<MusicPlayer> music;
    Timer timer;
    DemoRun run{0.0f};  // started afresh by webStart
    bool running = false;
};
std::unique_ptr<WebDemo> demo;

void endRun() {
    demo->running = false;
    demo->music->pause();
    reportPageEnd();
}

// The viewport over the whole drawing buffer, which the page sizes to the canvas's shown size
// in device pixels (800 × 600 at least): drawn at the screen's own resolution.
void viewportOverCanvas() {
    int width = 0, height = 0;
    if (emscripten_get_canvas_element_size("#canvas", &width, &height) == EMSCRIPTEN_RESULT_SUCCESS)
        glViewport(0, 0, width, height);
}

// One animation frame of a running demo: the native loop's body.
void frame() {
    if (!demo || !demo->running || !demo->assets) return;
    const float t = static_cast<float>(demo->timer.elapsed());
    viewportOverCanvas();
    const SceneChoice scene = demo->run.drawFrame(t, *demo->assets);
    if (scene == SceneChoice::End) {
        endRun();
        return;
    }
    if (!demo->window.present() || GetAsyncKeyState(VK_ESCAPE) != 0) {
        endRun();
        return;
    }
    reportPageFrame(t);
}

}  // namespace

extern "C" {

// The data files the page fetches before webLoad, in the order the demo reads them.
EMSCRIPTEN_KEEPALIVE int webDataFileCount() {
    return static_cast<int>(sizeof demoDataFiles / sizeof demoDataFiles[0]);
}
EMSCRIPTEN_KEEPALIVE const char* webDataFileName(int i) {
    return i >= 0 && i < webDataFileCount() ? demoDataFiles[i] : "";
}

// Loads the assets and the music from the files the page has put in place; a file missing or
// damaged gives the demo's own message in the page and the demo goes on without it. 0 when the
// browser has no WebGL (nothing is loaded then).
EMSCRIPTEN_KEEPALIVE int webLoad(int keepFrames) {
    setPageKeepsFrames(keepFrames != 0);
    demo = std::make_unique<WebDemo>();
    if (!wglGetCurrentContext()) return 0;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    demo->assets = std::make_unique<DemoAssets>();
    demo->music = std::make_unique<MusicPlayer>(demo->window.hwnd, musicFile);
    return 1;
}

// Starts (or starts again) the run from scene time 0: the clock, then the run (its timeline,
// starfield and pulse machine) as the native program sets them up, then the music at 0.
EMSCRIPTEN_KEEPALIVE void webStart() {
    if (!demo || !demo->assets) return;
    // An Escape that ended the last run is not this run's.
    MSG pending{};
    while (PeekMessageA(&pending, nullptr, 0, 0, PM_REMOVE)) {}
    GetAsyncKeyState(VK_ESCAPE);
    demo->timer.reset();
    demo->run.restart(static_cast<float>(demo->timer.elapsed()));
    demo->music->playFrom(0.0);
    demo->running = true;
    frame();
}

// Draws and holds the frame of scene time t of a replayed 60-frames-a-second run, over the
// whole drawing buffer. The page also calls it for the last frame of a run that has ended when
// a new canvas size has cleared the picture behind "click to watch again".
EMSCRIPTEN_KEEPALIVE void webStill(float t) {
    if (!demo || !demo->assets) return;
    demo->running = false;
    viewportOverCanvas();
    ReplayedRun run;
    run.drawFrame(t, *demo->assets);
    glFlush();
    reportPageFrame(t);
}

}  // extern "C"

int main() {
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}
