// The drawing benchmarks' window, assets and shared figures.
#include "drawing_bench.h"

#include "timeline.h"
#include "xvfb_server.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

// Sets up in order and returns at the first failure, so assets_, filled last, doubles as the
// success flag; two free functions supply CPU and load figures.
DrawingBench::DrawingBench(const char* name, const char* dataDir) {
    if (chdir(dataDir) != 0) {
        std::fprintf(stderr, "%s: no data folder %s\n", name, dataDir);
        return;
    }
    XvfbServer::startForDrawing(name);
    window_ = std::make_unique<GLWindow>(screenWidth, screenHeight, 32, true, name);
    if (!window_->hrc) {
        std::fprintf(stderr, "%s: no GL context\n", name);
        return;
    }
    assets_ = std::make_unique<DemoAssets>();
}

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Whole seconds plus nanoseconds: 2 s and 500000000 ns give 2.5.
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void printLoadAverage(const char* when) {
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char line[128] = "";
        // The line read keeps its own newline, so the format adds none.
        if (std::fgets(line, sizeof line, load)) std::printf("load average %s: %s", when, line);
        std::fclose(load);
    }
}
