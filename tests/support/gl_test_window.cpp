// GLTestWindow on the shared private Xvfb.
#include "gl_test_window.h"

#include "xvfb_server.h"

#include <GL/gl.h>

#include <cstdio>

// Opens a GL window on the shared X server, which has to be up first, and reads back what was
// drawn. Reads come from the back buffer, whose content is undefined after a swap, so take them
// before swapping.
GLTestWindow::GLTestWindow(bool fullscreen, int width, int height) : width_(width), height_(height) {
    XvfbServer::shared();
    window_ = std::make_unique<GLWindow>(width, height, 32, fullscreen, "GLTest");
}

GLTestWindow::~GLTestWindow() = default;

bool GLTestWindow::ok() const { return window_ && window_->hrc != nullptr; }

std::vector<uint8_t> GLTestWindow::readPixels() const {
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 3);
    glFinish();
    // The default alignment of 4 would pad rows: at width 801, 2403 bytes would become 2404 and
    // overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

Rgb GLTestWindow::pixel(int x, int y) const {
    uint8_t p[3] = {0, 0, 0};
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // GL counts rows from the bottom: at height 600, y 0 reads row 599.
    glReadPixels(x, height_ - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return Rgb{p[0], p[1], p[2]};
}

void GLTestWindow::savePpm(const char* path) const {
    std::vector<uint8_t> pixels = readPixels();
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width_, height_);
    // PPM stores the top row first, so rows are written last to first.
    for (int row = height_ - 1; row >= 0; --row)
        std::fwrite(&pixels[static_cast<size_t>(row) * width_ * 3], 1, static_cast<size_t>(width_) * 3, f);
    std::fclose(f);
}
