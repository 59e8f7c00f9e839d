// What the drawing benchmarks share: the demo's window and assets on a private Xvfb, run in
// the data folder, and the figures they print beside their timings.
#pragma once

#include "demo_assets.h"
#include "gl_window.h"

#include <memory>

class DrawingBench {
public:
    // Moves to dataDir, starts the private Xvfb and opens the demo's 800 × 600 window with its
    // assets loaded; any step that fails is one line on stderr beginning with `name`, and
    // ok() is then false.
    DrawingBench(const char* name, const char* dataDir);
    DrawingBench(const DrawingBench&) = delete;
    DrawingBench& operator=(const DrawingBench&) = delete;

    bool ok() const { return assets_ != nullptr; }
    GLWindow& window() { return *window_; }
    DemoAssets& assets() { return *assets_; }

private:
    std::unique_ptr<GLWindow> window_;
    std::unique_ptr<DemoAssets> assets_;
};

// CPU seconds of the whole process, the GL driver's threads included: a figure that other
// work on the machine disturbs far less than wall-clock times.
double processCpuSeconds();
// "load average <when>: " and /proc/loadavg's line, on standard output: other work on the
// machine shows in the figures, and this says how much there was.
void printLoadAverage(const char* when);
