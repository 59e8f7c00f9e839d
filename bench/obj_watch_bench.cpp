// demo-player --watch-obj under a large or hostile OBJ: the player's loop (a frame with the
// overlay, a look for ended conversions) runs on while ObjConversions converts beside it, on a
// private Xvfb at 800 × 600 with the real assets, in a scratch copy of the data folder. For
// each model: the conversion's wall time until its notice, the frames drawn meanwhile, their
// median and longest time against the median before (a frame's stall is what a maker sees),
// and the reload of the mesh that follows.
//
//   obj_watch_bench [DATA_DIR]   (default: the build's data folder)
#include "asset_reload.h"
#include "bench_window.h"
#include "demo_assets.h"
#include "frame_replay.h"
#include "monotonic_clock.h"
#include "obj_conversions.h"
#include "player_overlay.h"
#include "scratch_dir.h"
#include "test_meshes.h"

#include <GL/gl.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string dataDir = argc > 1 ? argv[1] : DEMO_DATA_DIR;
    ScratchDir data;
    for (const char* name : demoDataFiles)
        if (symlink((dataDir + "/" + name).c_str(), data.path(name).c_str()) != 0) {
            std::fprintf(stderr, "obj_watch_bench: no data file %s/%s\n", dataDir.c_str(), name);
            return 1;
        }
    WorkingDir inData(data.dir());
    const std::unique_ptr<GLWindow> window = benchWindow("obj_watch_bench");
    if (!window) return 1;
    DemoAssets assets;
    ReplayedRun run;
    OverlayFacts facts;
    facts.scene = "main scene";
    facts.playing = true;
    const std::vector<float> beats = replayPulseStarts();
    facts.beats = &beats;
    float t = 40.0f;
    // One frame of the player's loop, in milliseconds up to the frame on screen; `ran` gets the
    // milliseconds the loop's own thread ran in it (the rest it waited: for the processor, or
    // for GL's threads).
    const auto frame = [&](double& ran) {
        const double start = monotonicSeconds();
        timespec cpu0{}, cpu1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
        t = t + 1.0f / replayFramesPerSecond > 89.0f ? 40.0f : t + 1.0f / replayFramesPerSecond;
        run.drawFrame(t, assets);
        facts.time = t;
        drawOverlay(facts, screenWidth, screenHeight);
        glFlush();
        SwapBuffers(window->hdc);
        glFinish();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
        ran = static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) * 1e3 + static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
        return (monotonicSeconds() - start) * 1000.0;
    };
    // Frames until `done`: their times, and what the longest one's thread ran.
    struct Frames {
        std::vector<double> ms;
        double longestRan = 0.0;
    };
    const auto framesUntil = [&](const std::function<bool()>& done) {
        Frames frames;
        while (!done()) {
            double ran = 0.0;
            const double ms = frame(ran);
            if (frames.ms.empty() || ms > percentile(frames.ms, 100)) frames.longestRan = ran;
            frames.ms.push_back(ms);
        }
        return frames;
    };

    struct Model {
        const char* what;
        std::function<bool(const std::string& path)> write;
    };
    const auto text = [](const std::string& obj) {
        return [obj](const std::string& path) { return static_cast<bool>(std::ofstream(path) << obj); };
    };
    const Model models[] = {
        {"a torus of 1M triangles (44 MB)", [](const std::string& path) { return writeTorusObj(path, 500, 1000); }},
        {"100 stars of 999 corners (k = 499)", text(starFacesObj(999, 499, 100))},
        {"7 faces of 10000 spikes", text(starFacesObj(10000, 0, 7))},
        {"6 faces of 10000 spikes", text(starFacesObj(10000, 0, 6))},
    };
    int count = 0;
    const Frames idle = framesUntil([&] { return count++ == 120; });
    std::printf("frames without a conversion: median %6.2f ms  longest %6.2f ms (its thread ran %5.1f ms)\n",
                percentile(idle.ms, 50), percentile(idle.ms, 100), idle.longestRan);
    ObjConversions conversions;
    for (const Model& model : models) {
        if (!model.write("hisphere.obj")) {
            std::fprintf(stderr, "obj_watch_bench: cannot write hisphere.obj\n");
            return 1;
        }
        const double start = monotonicSeconds();
        conversions.convert("hisphere.obj");
        std::vector<std::string> notices;
        const Frames during = framesUntil([&] { return !(notices = conversions.ended()).empty(); });
        const double took = monotonicSeconds() - start;
        const bool converted = notices.front().rfind("converted", 0) == 0;
        std::string message;
        double reload = 0.0;
        if (converted) {
            const double before = monotonicSeconds();
            reloadAsset(assets, demo_file::hisphere, message);
            reload = (monotonicSeconds() - before) * 1000.0;
        }
        std::printf("%-36s %s in %5.2f s; %4zu frames meanwhile, median %6.2f ms, longest %6.2f ms (its thread ran "
                    "%5.1f ms)",
                    model.what, converted ? "converted" : "refused  ", took, during.ms.size(), percentile(during.ms, 50),
                    percentile(during.ms, 100), during.longestRan);
        if (converted) std::printf("; reload %6.1f ms", reload);
        std::printf("\n");
    }
    return 0;
}
