// Where the time from the demo's start to its first frame on screen goes: the demo's start-up
// steps in its own order, each timed, in a fresh process per run (start-up is what a process
// does once), beside the floor: a window of the demo's kind that only clears and presents.
// The runs of the two alternate; each figure is the median over the runs.
//   window       GLWindow: the display, the mode switch, the guardian's fork, the GL context
//   assets       DemoAssets: every mesh read, every picture decoded and its mipmaps built (the
//                JPEGs decoded ahead while the window comes up, as the demo does; not so with
//                STARTUP_BENCH_NO_PREFETCH set, for the difference)
//   audio out    initMusic: the audio device opened
//   music        loadMusic: the music file opened and its stream made
//   play         playMusic: the stream started at second 0
//   first frame  the intro's first frame drawn and presented
// The audio driver is SDL's "dummy" unless SDL_AUDIODRIVER names another.
//
//   startup_bench [DATA_DIR] [RUNS]   (defaults: the build's data folder, 7 runs)
#include "child_process.h"
#include "demo_assets.h"
#include "drawing_bench.h"
#include "gl_window.h"
#include "intro_scene.h"
#include "monotonic_clock.h"
#include "music_player.h"
#include "picture_prefetch.h"
#include "starfield.h"
#include "timeline.h"
#include "xvfb_server.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const stepNames[] = {"window", "assets", "audio out", "music", "play", "first frame"};
constexpr size_t stepCount = sizeof stepNames / sizeof stepNames[0];

double mainThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// One run in this process: the time from the parent's spawn (`spawnedAt`, on the system-wide
// monotonic clock) to main, each step's time, and the time from the spawn to the first frame
// presented, in ms on one line of standard output.
// Then the main thread's processor time in each step, which other work on the machine barely
// changes: what a step still costs the thread that shows the first frame.
int runSteps(bool demo, double spawnedAt) {
    double at = monotonicSeconds(), cpuAt = mainThreadCpuSeconds();
    std::vector<double> ms{(at - spawnedAt) * 1000.0}, cpuMs;
    auto step = [&] {
        const double now = monotonicSeconds(), cpuNow = mainThreadCpuSeconds();
        ms.push_back((now - at) * 1000.0);
        cpuMs.push_back((cpuNow - cpuAt) * 1000.0);
        at = now;
        cpuAt = cpuNow;
    };
    // The demo decodes its pictures ahead while its window comes up (app/main.cpp).
    std::unique_ptr<PicturePrefetch> prefetch;
    if (demo && !std::getenv("STARTUP_BENCH_NO_PREFETCH")) prefetch = std::make_unique<PicturePrefetch>(demoPictureFiles());
    GLWindow window(screenWidth, screenHeight, 32, true, "startup_bench");
    step();
    if (demo) {
        DemoAssets assets;
        step();
        MusicPlayer music(window.hwnd, musicFile, 0.0, step);
        Starfield stars;
        initStarfield(stars);
        renderIntro(0.0f, assets, stars);
        window.present();
        glFinish();
        step();
        ms.push_back((at - spawnedAt) * 1000.0);
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.present();
        glFinish();
        step();
        ms.push_back((at - spawnedAt) * 1000.0);
    }
    ms.insert(ms.end(), cpuMs.begin(), cpuMs.end());
    for (double m : ms) std::printf("%.3f ", m);
    std::printf("\n");
    std::fflush(stdout);
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3 && std::strcmp(argv[1], "--run") == 0)
        return runSteps(std::strcmp(argv[2], "demo") == 0, std::atof(argv[3]));
    const char* dataDir = argc > 1 ? argv[1] : DEMO_DATA_DIR;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    char here[4096] = "";
    const std::string self = argv[0][0] == '/' ? argv[0] : std::string(getcwd(here, sizeof here)) + "/" + argv[0];
    if (chdir(dataDir) != 0) {
        std::fprintf(stderr, "startup_bench: no data folder %s\n", dataDir);
        return 1;
    }
    if (!XvfbServer::shared().ok()) std::fprintf(stderr, "startup_bench: no private Xvfb\n");
    printLoadAverage("at start");
    char out[] = "/tmp/startup_bench.XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0) {
        std::fprintf(stderr, "startup_bench: cannot make a scratch file\n");
        return 1;
    }
    close(fd);
    // Per kind, one list per figure a run gives: before main, each step, spawn to first frame,
    // and each step's main-thread CPU.
    const size_t demoFigures = 2 * stepCount + 2, floorFigures = 6;
    std::vector<std::vector<double>> demo(demoFigures), floor(floorFigures);
    std::vector<double> demoTotal, floorTotal;
    for (int run = 0; run < runs; ++run) {
        for (const char* kind : {"demo", "floor"}) {
            const bool isDemo = std::strcmp(kind, "demo") == 0;
            ChildProcess::Setup setup;
            const FileDescriptor output = FileDescriptor::forWriting(out);
            setup.descriptors[1] = output.get();
            setup.setEnv["DEMO_MSGBOX"] = "stderr";
            if (!std::getenv("SDL_AUDIODRIVER")) setup.setEnv["SDL_AUDIODRIVER"] = "dummy";
            char spawnedAt[32];
            const double start = monotonicSeconds();
            std::snprintf(spawnedAt, sizeof spawnedAt, "%.6f", start);
            ChildProcess child({self, "--run", kind, spawnedAt}, setup);
            child.wait();
            const double total = (monotonicSeconds() - start) * 1000.0;
            std::vector<double> ms;
            if (FILE* file = std::fopen(out, "r")) {
                double m = 0;
                while (std::fscanf(file, "%lf", &m) == 1) ms.push_back(m);
                std::fclose(file);
            }
            std::vector<std::vector<double>>& figures = isDemo ? demo : floor;
            if (ms.size() != figures.size()) {
                std::fprintf(stderr, "startup_bench: a %s run gave no figures\n", kind);
                std::remove(out);
                return 1;
            }
            (isDemo ? demoTotal : floorTotal).push_back(total);
            for (size_t f = 0; f < ms.size(); ++f) figures[f].push_back(ms[f]);
        }
    }
    std::remove(out);
    std::printf("median of %d alternating runs, ms      wall: demo    floor    main thread CPU: demo    floor\n", runs);
    std::printf("  %-12s                   %8.1f %8.1f\n", "before main", median(demo[0]), median(floor[0]));
    for (size_t s = 0; s < stepCount; ++s) {
        const size_t floorStep = s == 0 ? 1 : s + 1 == stepCount ? 2 : 0;
        std::printf("  %-12s                   %8.1f ", stepNames[s], median(demo[s + 1]));
        if (floorStep) std::printf("%8.1f", median(floor[floorStep]));
        else std::printf("%8s", "");
        std::printf("                   %8.1f ", median(demo[stepCount + 2 + s]));
        if (floorStep) std::printf("%8.1f", median(floor[3 + floorStep]));
        std::printf("\n");
    }
    const double toFrame = median(demo[stepCount + 1]), floorToFrame = median(floor[3]);
    std::printf("start to the first frame presented (the wait)        demo / floor\n");
    std::printf("demo                                               %8.1f   %.2f\n", toFrame, toFrame / floorToFrame);
    std::printf("floor: the window, cleared and presented            %8.1f   1.00\n", floorToFrame);
    std::printf("whole processes, their end included (the demo's music closed):\n");
    const double whole = median(floorTotal);
    std::printf("demo, start to its first frame presented and back  %8.1f   %.2f\n", median(demoTotal),
                median(demoTotal) / whole);
    std::printf("floor: the window, cleared and presented            %8.1f   1.00\n", whole);
    printLoadAverage("at end");
    return 0;
}
