// readBackBuffer against a frame drawn with known colours: rows turned top first, a row
// length that is no multiple of 4 read whole, and GL's pixel-store alignments left as found.
#include "back_buffer.h"
#include "gl_test_window.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

GLint integer(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void clearRows(int y, int height, float r, float g, float b) {
    glScissor(0, y, 800, height);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

TEST(BackBuffer, ReadsTopRowFirstAndLeavesTheAlignmentsAsFound) {
    GLTestWindow window;
    ASSERT_TRUE(window.ok());
    glEnable(GL_SCISSOR_TEST);
    clearRows(0, 300, 0.0f, 0.0f, 1.0f);    // the lower half blue
    clearRows(300, 300, 1.0f, 0.0f, 0.0f);  // the upper half red
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);

    // 333 × 3 bytes a row: read with GL's alignment of 8, every row after the first would slip.
    const Picture picture = readBackBuffer(333, 600);

    EXPECT_EQ(integer(GL_PACK_ALIGNMENT), 8);
    EXPECT_EQ(integer(GL_UNPACK_ALIGNMENT), 2);
    ASSERT_EQ(picture.width(), 333);
    ASSERT_EQ(picture.height(), 600);
    struct Probe {
        int x, y;
        uint8_t r, b;
    };
    for (const Probe& p : {Probe{0, 0, 255, 0}, Probe{332, 299, 255, 0}, Probe{0, 300, 0, 255},
                           Probe{332, 599, 0, 255}}) {
        SCOPED_TRACE("pixel " + std::to_string(p.x) + ", " + std::to_string(p.y));
        const uint8_t* rgb = picture.pixel(p.x, p.y);
        EXPECT_EQ(rgb[0], p.r);
        EXPECT_EQ(rgb[1], 0);
        EXPECT_EQ(rgb[2], p.b);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}
