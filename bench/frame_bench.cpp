// Frame times of the intro and the main scene with the real assets at 800 × 600 on a private
// Xvfb, each frame drawn and presented (flush and buffer swap) as the demo's loop does.
// Prints per scene the frame's drawing (finished with glFinish: what the frame costs) and its
// presenting (the copy to the X server) apart, as medians and the 99th percentile of the
// whole, the frames a second, and the process's CPU time per frame. The wall-clock figures
// include waiting for a core: on a loaded machine llvmpipe's rasterizer threads and the X
// server queue behind other work, and the wall times double while the CPU figure holds.
//
//   frame_bench [DATA_DIR] [FRAMES]   (defaults: the build's data folder, 300 frames a scene)
#include "drawing_bench.h"
#include "frame_replay.h"
#include "intro_scene.h"
#include "main_scene.h"
#include "monotonic_clock.h"
#include "starfield.h"
#include "timeline.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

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
            cpuAtStart = processCpuSeconds();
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
    const double cpu = processCpuSeconds() - cpuAtStart;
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
    DrawingBench bench("frame_bench", dataDir);
    if (!bench.ok()) return 1;
    GLWindow& window = bench.window();
    DemoAssets& assets = bench.assets();
    printLoadAverage("at start");
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    initStarfield();
    measure("intro", frames, 0.0f, window, [&](float t) { renderIntro(t, assets); });
    MainSceneState state = initialMainSceneState(replayIntroEnd);
    measure("main", frames, replayIntroEnd, window,
            [&](float t) { renderMain(t, assets, state); });
    return 0;
}
