// benchWindow and percentile.
#include "bench_window.h"

#include "timeline.h"
#include "xvfb_server.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

std::unique_ptr<GLWindow> benchWindow(const char* program) {
    // Comes before the window, which needs a display to open on.
    XvfbServer::startForDrawing(program);
    auto window = std::make_unique<GLWindow>(screenWidth, screenHeight, WS_OVERLAPPEDWINDOW | WS_VISIBLE, program);
    if (!window->hrc) {
        std::fprintf(stderr, "%s: no GL context\n", program);
        return nullptr;
    }
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    return window;
}

// Taken by value, so sorting leaves the caller's order alone. p must not be negative.
double percentile(std::vector<double> values, int p) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // With 200 values, p = 50 picks index 100, while p = 100 gives 200 and is held to 199.
    return values[std::min(values.size() - 1, values.size() * static_cast<size_t>(p) / 100)];
}
