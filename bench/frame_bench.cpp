// Frame times of the intro and the main scene with the real assets at 800 × 600 on a private
// Xvfb, each frame drawn and presented (flush and buffer swap) as the demo's loop does; then
// drawn at 800 × 600, 1440 × 1080 and 2880 × 2160 into an offscreen frame, as the demo draws on a
// larger screen it does not switch, without and with multisampling (4 samples), the frame
// shown in the window before each swap (resolved when multisampled), with each frame's time
// per pixel against the 800 × 600 frame without multisampling.
// Prints per scene the frame's drawing (finished with glFinish: what the frame costs) and its
// presenting (the copy to the X server) apart, as medians and the 99th percentile of the
// whole, the frames a second, and the process's CPU time per frame. The wall-clock figures
// include waiting for a core: on a loaded machine llvmpipe's rasterizer threads and the X
// server queue behind other work, and the wall times double while the CPU figure holds.
//
//   frame_bench [DATA_DIR] [FRAMES]   (defaults: the build's data folder, 300 frames a scene;
//                                      larger frames fewer, by their pixels, at least 10)
#include "drawing_bench.h"
#include "frame_replay.h"
#include "intro_scene.h"
#include "main_scene.h"
#include "monotonic_clock.h"
#include "offscreen_frame.h"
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
// second apart from `start`, into `frame` when given (shown in the window before each swap);
// prints the figures and returns the median frame time in milliseconds.
double measure(const char* scene, int frames, float start, GLWindow& window,
               const std::function<void(float)>& draw, OffscreenFrame* frame = nullptr) {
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
        if (frame) frame->showIn(screenWidth, screenHeight);
        window.present();
        if (frame) frame->bind();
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
    return whole;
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

    Starfield stars;
    initStarfield(stars);
    measure("intro", frames, 0.0f, window, [&](float t) { renderIntro(t, assets, stars); });
    MainSceneState state = initialMainSceneState(replayIntroEnd);
    measure("main", frames, replayIntroEnd, window,
            [&](float t) { renderMain(t, assets, state); });

    // The frame drawn at the screen's resolution, and multisampled.
    struct Size {
        int width, height;
    };
    double perPixelAt800[2] = {0.0, 0.0};  // intro, main: 800 × 600 without multisampling
    for (const Size size : {Size{800, 600}, Size{1440, 1080}, Size{2880, 2160}}) {
        for (const int samples : {0, 4}) {
            OffscreenFrame frame(size.width, size.height, 0, 0, 0, 0, samples);
            if (!frame.ok()) {
                std::fprintf(stderr, "frame_bench: no %dx%d offscreen frame\n", size.width, size.height);
                return 1;
            }
            const double pixels = static_cast<double>(size.width) * size.height;
            const int n = std::max(10, static_cast<int>(frames * (screenWidth * screenHeight) / pixels));
            std::printf("%dx%d, %s:\n", size.width, size.height,
                        frame.samples() > 0 ? "multisampled (4 samples)" : "not multisampled");
            initStarfield(stars);
            const double intro = measure("intro", n, 0.0f, window, [&](float t) { renderIntro(t, assets, stars); }, &frame);
            state = initialMainSceneState(replayIntroEnd);
            const double main = measure("main", n, replayIntroEnd, window,
                                        [&](float t) { renderMain(t, assets, state); }, &frame);
            if (perPixelAt800[0] == 0.0) {
                perPixelAt800[0] = intro / pixels;
                perPixelAt800[1] = main / pixels;
            }
            std::printf("       per pixel against 800x600 without multisampling: intro %.2f, main %.2f; "
                        "fits in 1/60 s: %s\n",
                        intro / pixels / perPixelAt800[0], main / pixels / perPixelAt800[1],
                        std::max(intro, main) <= 1000.0 / 60 ? "yes" : "no");
            std::fflush(stdout);
        }
    }
    return 0;
}
