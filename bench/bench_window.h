// What the player's benchmarks share: a window of the demo's size with a GL context on their
// private Xvfb, and the percentiles they print.
#pragma once

#include "gl_window.h"

#include <memory>
#include <vector>

// The window, message boxes going to stderr; null, with one line on stderr beginning with
// `program`, when there is no GL context. Without a private Xvfb it says so and uses DISPLAY.
std::unique_ptr<GLWindow> benchWindow(const char* program);

// The p-th percentile of `values` (0 when there are none): 50 the median, 100 the largest.
double percentile(std::vector<double> values, int p);
