// Where the time from the demo's start to its first frame on screen goes: the demo's start-up
// steps in its own order, each timed, in a fresh process per run (start-up is what a process
// does once), beside the floor: a window of the demo's kind that only clears and presents.
// The runs of the two alternate; each figure is the median over the runs.
//   window       GLWindow: the display, the mode switch, the guardian's fork, the GL context
//   assets       DemoAssets: every mesh read, every picture decoded and its mipmaps built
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
#include "starfield.h"
#include "timeline.h"
#include "xvfb_server.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const stepNames[] = {"window", "assets", "audio out", "music", "play", "first frame"};
constexpr size_t stepCount = sizeof stepNames / sizeof stepNames[0];

// One run in this process: the steps' times in ms on one line of standard output.
int runSteps(bool demo) {
    double at = monotonicSeconds();
    std::vector<double> ms;
    auto step = [&] {
        const double now = monotonicSeconds();
        ms.push_back((now - at) * 1000.0);
        at = now;
    };
    GLWindow window(screenWidth, screenHeight, 32, true, "startup_bench");
    step();
    if (demo) {
        DemoAssets assets;
        step();
        initMusic(window.hwnd);
        step();
        loadMusic(musicFile);
        step();
        playMusic(0.0);
        step();
        initStarfield();
        renderIntro(0.0f, assets);
        window.present();
        glFinish();
        step();
        closeMusic();
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        window.present();
        glFinish();
        step();
    }
    for (double m : ms) std::printf("%.3f ", m);
    std::printf("\n");
    return 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--run") == 0) return runSteps(argc > 2 && std::strcmp(argv[2], "demo") == 0);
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
    std::vector<std::vector<double>> demoSteps(stepCount);
    std::vector<double> demoTotal, floorTotal, floorWindow, floorFrame;
    for (int run = 0; run < runs; ++run) {
        for (const char* kind : {"demo", "floor"}) {
            ChildProcess::Setup setup;
            const FileDescriptor output = FileDescriptor::forWriting(out);
            setup.descriptors[1] = output.get();
            setup.setEnv["DEMO_MSGBOX"] = "stderr";
            if (!std::getenv("SDL_AUDIODRIVER")) setup.setEnv["SDL_AUDIODRIVER"] = "dummy";
            ChildProcess child({self, "--run", kind}, setup);
            const double start = monotonicSeconds();
            child.wait();
            const double total = (monotonicSeconds() - start) * 1000.0;
            std::vector<double> ms;
            if (FILE* file = std::fopen(out, "r")) {
                double m = 0;
                while (std::fscanf(file, "%lf", &m) == 1) ms.push_back(m);
                std::fclose(file);
            }
            const bool demo = std::strcmp(kind, "demo") == 0;
            if (ms.size() != (demo ? stepCount : 2)) {
                std::fprintf(stderr, "startup_bench: a %s run gave no figures\n", kind);
                std::remove(out);
                return 1;
            }
            (demo ? demoTotal : floorTotal).push_back(total);
            if (demo)
                for (size_t s = 0; s < stepCount; ++s) demoSteps[s].push_back(ms[s]);
            else
                floorWindow.push_back(ms[0]), floorFrame.push_back(ms[1]);
        }
    }
    std::remove(out);
    std::printf("median of %d alternating runs, wall ms      demo    floor\n", runs);
    for (size_t s = 0; s < stepCount; ++s) {
        std::printf("  %-12s                   %8.1f", stepNames[s], median(demoSteps[s]));
        if (s == 0) std::printf(" %8.1f", median(floorWindow));
        if (s + 1 == stepCount) std::printf(" %8.1f", median(floorFrame));
        std::printf("\n");
    }
    std::printf("whole processes, their start and end included:\n");
    const double floor = median(floorTotal);
    std::printf("demo, start to its first frame presented and back  %8.1f   %.2f\n", median(demoTotal),
                median(demoTotal) / floor);
    std::printf("floor: the window, cleared and presented            %8.1f   1.00\n", floor);
    printLoadAverage("at end");
    return 0;
}
