// OffscreenFrame on the private Xvfb's 800x600 window: a frame drawn off the screen lands
// scaled, centred, upright and black around it in drawables of other shapes; it starts with
// the frame drawn before it; and drawing goes back to the window once it is gone. FittedFrame's
// rules for when a window draws through such a frame.
#include "fitted_frame.h"
#include "gl_test_window.h"
#include "offscreen_frame.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Clears the bound draw target (with a scissor: a part of it) to one colour.
void paint(float r, float g, float b, int x = 0, int y = 0, int width = 0, int height = 0) {
    if (width > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, width, height);
    }
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// "r", "g", "b" or "black" (or "?"): the pixel of the window's back buffer at x and y counted
// from the bottom, as GL counts them.
std::string colourAt(const GLTestWindow& w, int x, int y) {
    const Rgb p = w.pixel(x, w.height() - 1 - y);
    if (p.r > 200 && p.g < 50 && p.b < 50) return "r";
    if (p.g > 200 && p.r < 50 && p.b < 50) return "g";
    if (p.b > 200 && p.r < 50 && p.g < 50) return "b";
    if (p.r + p.g + p.b == 0) return "black";
    return "?";
}

class OffscreenFrameTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.ok()); }
    GLTestWindow w;
};

TEST_F(OffscreenFrameTest, ShowsTheWholeFrameCentredAtItsShapeWithBlackBars) {
    struct Case {
        int frameWidth, frameHeight, drawableWidth, drawableHeight;
        int x, y, width, height;  // where the frame lands, from the bottom left
    };
    const Case cases[] = {
        {400, 300, 800, 600, 0, 0, 800, 600},    // the same shape, twice the size
        {400, 300, 800, 500, 66, 0, 667, 500},   // wider: bars left and right
        {400, 300, 600, 600, 0, 75, 600, 450},   // taller: bars above and below
        {800, 600, 800, 600, 0, 0, 800, 600},    // the same size
        {800, 600, 640, 512, 0, 16, 640, 480},   // 5:4 and smaller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight) + " in " +
                     std::to_string(c.drawableWidth) + "x" + std::to_string(c.drawableHeight));
        paint(0, 0, 1);  // left over in the window: must not show
        auto frame = std::make_unique<OffscreenFrame>(c.frameWidth, c.frameHeight, 0, 0);
        ASSERT_TRUE(frame->ok());
        // Red, with the lower-left quarter green: the frame must land upright.
        paint(1, 0, 0);
        paint(0, 1, 0, 0, 0, c.frameWidth / 2, c.frameHeight / 2);
        frame->showIn(c.drawableWidth, c.drawableHeight);
        frame.reset();  // the window's framebuffer again, for reading it

        const int right = c.x + c.width - 1, top = c.y + c.height - 1;
        EXPECT_EQ(colourAt(w, c.x + 2, c.y + 2), "g");
        EXPECT_EQ(colourAt(w, right - 2, top - 2), "r");
        EXPECT_EQ(colourAt(w, c.x + 2, top - 2), "r");
        EXPECT_EQ(colourAt(w, right - 2, c.y + 2), "r");
        EXPECT_EQ(colourAt(w, c.x + c.width / 4, c.y + c.height / 4), "g");
        EXPECT_EQ(colourAt(w, c.x + c.width * 3 / 4, c.y + c.height / 4), "r");
        if (c.x > 0) {
            EXPECT_EQ(colourAt(w, c.x - 1, c.y + c.height / 2), "black");
            EXPECT_EQ(colourAt(w, 0, c.y), "black");
            EXPECT_EQ(colourAt(w, right + 1, top), "black");
            EXPECT_EQ(colourAt(w, c.drawableWidth - 1, top), "black");
        }
        if (c.y > 0) {
            EXPECT_EQ(colourAt(w, c.x + c.width / 2, c.y - 1), "black");
            EXPECT_EQ(colourAt(w, c.x, 0), "black");
            EXPECT_EQ(colourAt(w, right, top + 1), "black");
            EXPECT_EQ(colourAt(w, right, c.drawableHeight - 1), "black");
        }
    }
}

TEST_F(OffscreenFrameTest, StartsWithTheFrameDrawnBeforeIt) {
    struct Case {
        int frameWidth, frameHeight, drawableWidth, drawableHeight, samples;
    };
    // The window's corner as big as the frame, and smaller (the rest of the frame black); a
    // multisampled frame shows it too at its first showIn, which resolves (not a black swap).
    for (const Case& c : {Case{400, 300, 800, 600, 0}, Case{800, 600, 400, 300, 0}, Case{400, 300, 800, 600, 4},
                          Case{800, 600, 400, 300, 4}}) {
        SCOPED_TRACE(std::to_string(c.frameWidth) + "x" + std::to_string(c.frameHeight) + " from " +
                     std::to_string(c.drawableWidth) + "x" + std::to_string(c.drawableHeight) + ", " +
                     std::to_string(c.samples) + " samples");
        paint(0, 0, 1);  // the frame drawn before, in the window
        auto frame = std::make_unique<OffscreenFrame>(c.frameWidth, c.frameHeight, c.drawableWidth,
                                                      c.drawableHeight, 0, 0, c.samples);
        ASSERT_TRUE(frame->ok());
        ASSERT_EQ(frame->samples(), c.samples);
        frame->showIn(c.frameWidth, c.frameHeight);  // the window cleared, the frame 1:1 in its corner
        frame.reset();
        const int copiedW = std::min(c.frameWidth, c.drawableWidth);
        const int copiedH = std::min(c.frameHeight, c.drawableHeight);
        EXPECT_EQ(colourAt(w, 0, 0), "b");
        EXPECT_EQ(colourAt(w, copiedW - 1, copiedH - 1), "b");
        if (copiedW < c.frameWidth) {
            EXPECT_EQ(colourAt(w, copiedW, 0), "black");
            EXPECT_EQ(colourAt(w, c.frameWidth - 1, c.frameHeight - 1), "black");
        }
    }
}

TEST_F(OffscreenFrameTest, DrawingGoesToTheFrameWhileItIsThereAndToTheWindowAfter) {
    paint(0, 0, 1);
    auto frame = std::make_unique<OffscreenFrame>(400, 300, 800, 600);
    ASSERT_TRUE(frame->ok());
    paint(1, 0, 0);
    frame->showIn(800, 600);  // the window's framebuffer drawn on: red from the frame
    frame->bind();            // as after a swap
    paint(0, 1, 0);           // into the frame, not the window
    frame.reset();
    EXPECT_EQ(colourAt(w, 400, 300), "r");
    paint(0, 0, 1);
    EXPECT_EQ(colourAt(w, 400, 300), "b");
}

// The frame a window asking for 400 × 300 draws into, drawable after drawable: none while the
// sizes agree (or the drawable has none), one of drawnSize while they differ, made again only
// when that size changes, and none for a window that follows its drawable itself unless
// multisampling is asked.
TEST_F(OffscreenFrameTest, FittedFrameIsMadeRemadeAndDroppedWithTheDrawable) {
    struct Step {
        int samples;
        bool anySize;
        int drawableWidth, drawableHeight;
        int frameWidth, frameHeight;  // 0: drawn straight into the window
        bool sameFrame;               // the frame of the step before kept, with what it holds
    };
    const Step steps[] = {
        {0, true, 400, 300, 0, 0, false},     // the asked size
        {0, true, 800, 600, 800, 600, false}, // larger: drawn at the fitted area's own size
        {0, true, 800, 600, 800, 600, true},  // unchanged: the same frame
        {0, true, 800, 500, 667, 500, false}, // wider: the fitted area
        {0, true, 200, 150, 400, 300, false}, // smaller: the asked size, scaled down
        {0, true, 400, 300, 0, 0, false},     // agreeing again: dropped
        {0, true, 0, 0, 0, 0, false},         // no drawable size yet
        {0, false, 800, 600, 0, 0, false},    // sizes that matter only with multisampling
        {4, false, 400, 300, 400, 300, false},
        {4, true, 400, 300, 400, 300, false},
    };
    std::unique_ptr<FittedFrame> fitted;
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        if (i == 0 || s.samples != steps[i - 1].samples || s.anySize != steps[i - 1].anySize) {
            fitted.reset();
            fitted = std::make_unique<FittedFrame>(400, 300, s.samples, s.anySize);
        }
        EXPECT_TRUE(fitted->follow(s.drawableWidth, s.drawableHeight));
        const OffscreenFrame* frame = fitted->frame();
        EXPECT_EQ(fitted->calledFor(s.drawableWidth, s.drawableHeight), s.frameWidth > 0);
        if (s.frameWidth == 0) {
            EXPECT_EQ(frame, nullptr);
        } else {
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->width(), s.frameWidth);
            EXPECT_EQ(frame->height(), s.frameHeight);
            EXPECT_EQ(fitted->drawn().width, s.frameWidth);
            EXPECT_EQ(fitted->drawn().height, s.frameHeight);
            // Read from the frame, bound for reading: green where it was kept, black where
            // it was made anew.
            fitted->resolve();
            EXPECT_EQ(colourAt(w, 1, 1), s.sameFrame ? "g" : "black");
            fitted->bind();
            paint(0, 1, 0);
        }
    }
}

// At the swap (SwapBuffers' order): the picture drawn into the window at the asked size is
// taken into a new frame and shown fitted. Drawing goes into a frame while there is one, and
// back into the window once the sizes agree again. (The window is read with no frame left:
// a frame is the read target while it lives.)
TEST_F(OffscreenFrameTest, FittedFrameTakesThePictureDrawnAndHandsDrawingBack) {
    FittedFrame fitted(400, 300, 0, true);
    paint(0, 0, 1);
    paint(1, 0, 0, 0, 0, 400, 300);  // the picture, drawn at the asked size
    ASSERT_TRUE(fitted.takeDrawn(800, 600));
    ASSERT_NE(fitted.frame(), nullptr);
    EXPECT_TRUE(fitted.takeDrawn(800, 600));  // a frame there already: kept as it is
    fitted.show();
    EXPECT_TRUE(fitted.follow(400, 300));
    ASSERT_EQ(fitted.frame(), nullptr);
    EXPECT_EQ(colourAt(w, 10, 10), "r");
    EXPECT_EQ(colourAt(w, 790, 590), "r") << "the picture scaled over the whole 800 x 600";

    EXPECT_TRUE(fitted.follow(800, 600));
    ASSERT_NE(fitted.frame(), nullptr);
    paint(0, 1, 0);  // into the frame, never shown
    EXPECT_TRUE(fitted.follow(400, 300));
    EXPECT_EQ(colourAt(w, 400, 300), "r");
    paint(0, 0, 1);  // into the window again
    EXPECT_EQ(colourAt(w, 400, 300), "b");
}

}  // namespace
