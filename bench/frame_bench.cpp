// Frame times of the intro and the main scene with the real assets at 800 × 600 on a private
// Xvfb, each frame drawn and presented (flush and buffer swap) as the demo's loop does.
// Prints per scene the frame's drawing (finished with glFinish: what the frame costs) and its
// presenting (the copy to the X server) apart, as medians and the 99th percentile of the
// whole, the frames a second, and the process's CPU time per frame. The wall-clock figures
// include waiting for a core: on a loaded machine llvmpipe's rasterizer threads and the X
// server queue behind other work, and the wall times double while the CPU figure holds.
//
//   frame_bench [DATA_DIR] [FRAMES]   (defaults: the build's data folder, 300 frames a scene)
#include "demo_assets.h"
#include "frame_replay.h"
#include "gl_window.h"
#include "intro_scene.h"
#include "main_scene.h"
#include "monotonic_clock.h"
#include "starfield.h"
#include "timeline.h"
#include "xvfb_server.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

// CPU time of the whole process, the GL driver's threads included: a figure that other work
// on the machine disturbs far less than the wall-clock frame times.
double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Draws and presents `frames` frames (after a few unmeasured ones) at scene times 60 frames a
// second apart from `start`; prints the figures.
void measure(const char* scene, int frames, float start, GLWindow& window,
             const std::function<void(float)>& draw) {
    constexpr int warmUp = 10;
    std::vector<double> ms, drawMs, presentMs;
    ms.reserve(frames);
    double measured = monotonicSeconds();
    double cpuAtStart = 0.0;
    for (int k = 0; k < warmUp + frames; ++k) {
        if (k == warmUp) {
            measured = monotonicSeconds();
            cpuAtStart = cpuSeconds();
        }
        const double t0 = monotonicSeconds();
        draw(start + static_cast<float>(k) / replayFramesPerSecond);
        glFinish();
        const double t1 = monotonicSeconds();
        window.present();
        if (k >= warmUp) {
            const double t2 = monotonicSeconds();
            ms.push_back((t2 - t0) * 1000);
            drawMs.push_back((t1 - t0) * 1000);
            presentMs.push_back((t2 - t1) * 1000);
        }
    }
    const double total = monotonicSeconds() - measured;
    const double cpu = cpuSeconds() - cpuAtStart;
    auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double drawn = median(drawMs), presented = median(presentMs), whole = median(ms);
    const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    std::printf("%-6s %4d frames  median %6.2f ms (drawn %5.2f, presented %5.2f)  p99 %6.2f ms  max %6.2f ms"
                "  %6.1f frames/s  cpu %5.2f ms/frame\n",
                scene, frames, whole, drawn, presented, p99, ms.back(), frames / total, cpu * 1000.0 / frames);
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = argc > 1 ? argv[1] : DEMO_DATA_DIR;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    if (chdir(dataDir) != 0) {
        std::fprintf(stderr, "frame_bench: no data folder %s\n", dataDir);
        return 1;
    }
    setenv("DEMO_MSGBOX", "stderr", 0);
    if (!XvfbServer::shared().ok()) std::fprintf(stderr, "frame_bench: no private Xvfb\n");
    GLWindow window(screenWidth, screenHeight, 32, true, "frame_bench");
    if (!window.hrc) {
        std::fprintf(stderr, "frame_bench: no GL context\n");
        return 1;
    }
    DemoAssets assets;
    // Other work on the machine shows in the figures; the load says how much there was.
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = "";
        if (std::fgets(line, sizeof line, load)) std::printf("load average at start: %s", line);
        std::fclose(load);
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    initStarfield();
    measure("intro", frames, 0.0f, window, [&](float t) { renderIntro(t, assets); });
    MainSceneState state = initialMainSceneState(replayIntroEnd);
    measure("main", frames, replayIntroEnd, window,
            [&](float t) { renderMain(t, assets, state); });
    return 0;
}
