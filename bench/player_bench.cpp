// demo-player's figures with the real assets at 800 × 600 on a private Xvfb, measured inside
// one process that draws as the player does (no key or X event delivery counted):
//  - seek latency: from a jump to the new frame drawn and swapped (glFinish), the replay of the
//    frames before it included, for 40 targets spread over the 90 s in a shuffled order;
//    median and 95th percentile;
//  - reload latency of a texture and a mesh (the reload and the next frame) beside the plain
//    load time of the same file and one frame;
//  - the frame cost with the overlay against the demo's own frame at the same scene times.
//
//   player_bench [DATA_DIR]   (default: the build's data folder)
#include "asset_reload.h"
#include "bench_window.h"
#include "demo_assets.h"
#include "frame_replay.h"
#include "monotonic_clock.h"
#include "player_overlay.h"
#include "timeline.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Milliseconds that `work` takes, up to the frame on screen.
double timeToScreen(GLWindow& window, const std::function<void()>& work) {
    const double start = monotonicSeconds();
    work();
    glFlush();
    SwapBuffers(window.hdc);
    glFinish();
    return (monotonicSeconds() - start) * 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = argc > 1 ? argv[1] : DEMO_DATA_DIR;
    if (chdir(dataDir) != 0) {
        std::fprintf(stderr, "player_bench: no data folder %s\n", dataDir);
        return 1;
    }
    const std::unique_ptr<GLWindow> window = benchWindow("player_bench");
    if (!window) return 1;
    DemoAssets assets;
    ReplayedRun run;

    // Seeks.
    std::vector<float> targets;
    for (int i = 0; i < 40; ++i) targets.push_back((i + 0.37f) * timelineSeconds / 40.0f);
    std::shuffle(targets.begin(), targets.end(), std::mt19937(12345));
    std::vector<double> seeks;
    for (float t : targets) seeks.push_back(timeToScreen(*window, [&] { run.drawFrame(t, assets); }));
    std::printf("seek     %zu jumps  median %6.2f ms  p95 %6.2f ms  max %6.2f ms\n", seeks.size(),
                percentile(seeks, 50), percentile(seeks, 95), percentile(seeks, 100));

    // Reloads, at a main-scene time where both files are drawn.
    const float shown = 41.2f;
    const double frame = timeToScreen(*window, [&] { run.drawFrame(shown, assets); });
    for (const char* file : {demo_file::tvshop, demo_file::okube}) {
        const bool isMesh = std::string(file).find(".ebr") != std::string::npos;
        const double load = timeToScreen(*window, [&] {
            if (isMesh)
                Mesh mesh(file);
            else
                Texture texture(file);
        });
        std::string message;
        const double reload = timeToScreen(*window, [&] {
            reloadAsset(assets, file, message);
            run.drawFrame(shown, assets);
        });
        std::printf("reload   %-12s %6.2f ms  (load alone %6.2f ms, a frame %6.2f ms)\n", file, reload, load, frame);
    }

    // Frame cost with the overlay against the demo's frame, 300 frames from 40 s each, twice
    // interleaved so that a change in the machine's load touches both alike.
    std::vector<double> demoFrames, playerFrames;
    OverlayFacts facts;
    facts.scene = "main scene";
    facts.playing = true;
    facts.notices[1] = "reloaded tvshop.jpg";
    for (int round = 0; round < 2; ++round) {
        for (int withOverlay = 0; withOverlay < 2; ++withOverlay) {
            ReplayedRun fresh;
            for (int k = 0; k < 300; ++k) {
                const float t = 40.0f + static_cast<float>(k) / replayFramesPerSecond;
                const double ms = timeToScreen(*window, [&] {
                    fresh.drawFrame(t, assets);
                    if (withOverlay) {
                        facts.time = t;
                        drawOverlay(facts, screenWidth, screenHeight);
                    }
                });
                (withOverlay ? playerFrames : demoFrames).push_back(ms);
            }
        }
    }
    const double demoMedian = percentile(demoFrames, 50), playerMedian = percentile(playerFrames, 50);
    std::printf("frame    demo median %6.2f ms  player with overlay %6.2f ms  ratio %.3f\n", demoMedian, playerMedian,
                playerMedian / demoMedian);
    return 0;
}
