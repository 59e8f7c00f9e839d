// Back-buffer read-back: GL delivers rows bottom first, pictures keep them top first.
#include "back_buffer.h"

#include "packed_pixel_rows.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <vector>

Picture readBackBuffer(int width, int height) {
    Picture picture(width, height, 3);
    std::vector<uint8_t> rows(picture.samples().size());
    glFinish();
    {
        const PackedPixelRows packedRows;  // the caller's alignments come back after the read
        // A framebuffer object bound for reading (the player's offscreen frame) is read as it
        // is; the window's own framebuffer has its back buffer chosen.
        GLint readFramebuffer = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        if (readFramebuffer == 0) glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    }
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.pixel(0, y), &rows[static_cast<size_t>(height - 1 - y) * stride], stride);
    return picture;
}
