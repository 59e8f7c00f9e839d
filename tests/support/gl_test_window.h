// A GL context for tests that draw: an 800 × 600 window with the demo's initial GL state on
// the test program's private X server, and pixel read-back.
#pragma once

#include "gl_window.h"

#include <cstdint>
#include <memory>
#include <vector>

struct Rgb {
    int r, g, b;
};

class GLTestWindow {
public:
    // fullscreen as the demo opens it, or a window with a frame.
    explicit GLTestWindow(bool fullscreen = true, int width = 800, int height = 600);
    ~GLTestWindow();
    GLTestWindow(const GLTestWindow&) = delete;
    GLTestWindow& operator=(const GLTestWindow&) = delete;

    bool ok() const;
    GLWindow& window() { return *window_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // The back buffer as drawn so far, bottom row first (GL order), 3 bytes a pixel.
    std::vector<uint8_t> readPixels() const;
    // One pixel, x from the left, y from the top of the screen.
    Rgb pixel(int x, int y) const;
    // Writes the back buffer as a binary PPM (for looking at a failing frame).
    void savePpm(const char* path) const;

private:
    int width_, height_;
    std::unique_ptr<GLWindow> window_;
};
