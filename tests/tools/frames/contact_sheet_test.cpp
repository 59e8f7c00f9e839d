// The frame tool's contact sheet: shrinking, tiling and time labels in the shared font.
#include "demo_frames_sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;

Rgb at(const Picture& picture, int x, int y) {
    const uint8_t* p = picture.pixel(x, y);
    return {p[0], p[1], p[2]};
}

Picture solid(int width, int height, Rgb rgb) {
    Picture picture(width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) picture.pixel(x, y)[c] = static_cast<uint8_t>(rgb[c]);
    return picture;
}

bool hasInk(const Picture& picture, int x0, int y0, int x1, int y1, Rgb ink) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (at(picture, x, y) == ink) return true;
    return false;
}

}  // namespace

TEST(ContactSheet, ShrinkAveragesEachBlockWithRounding) {
    Picture source(4, 2, 3);
    const int reds[2][4] = {{0, 255, 10, 11}, {0, 0, 10, 10}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) source.pixel(x, y)[0] = static_cast<uint8_t>(reds[y][x]);
    const Picture out = shrink(source, 2, 1);
    ASSERT_EQ(out.width(), 2);
    ASSERT_EQ(out.height(), 1);
    EXPECT_EQ(out.pixel(0, 0)[0], 64);  // 255 / 4 = 63.75
    EXPECT_EQ(out.pixel(1, 0)[0], 10);  // 41 / 4 = 10.25
}

TEST(ContactSheet, TilesFramesRowByRowBetweenGreyGutters) {
    const std::vector<Rgb> colours = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {0, 200, 200}};
    std::vector<Picture> frames;
    for (const Rgb& c : colours) frames.push_back(solid(80, 60, c));
    const Picture sheet = contactSheet(frames, {}, 40, 30, 4);
    ASSERT_EQ(sheet.width(), 4 + 4 * 44);
    ASSERT_EQ(sheet.height(), 4 + 2 * 34);
    const Rgb grey = {64, 64, 64};
    EXPECT_EQ(at(sheet, 0, 0), grey);
    EXPECT_EQ(at(sheet, 44 + 2, 20), grey);  // between the first two tiles
    EXPECT_EQ(at(sheet, sheet.width() - 1, sheet.height() - 1), grey);  // the empty slots
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const int x0 = 4 + (i % 4) * 44, y0 = 4 + (i / 4) * 34;
        EXPECT_EQ(at(sheet, x0, y0), colours[i]);
        EXPECT_EQ(at(sheet, x0 + 39, y0 + 29), colours[i]);
    }
}

TEST(ContactSheet, LabelsEveryTimeCharacterInWhiteOnBlack) {
    // Each character a time label can hold must have a glyph: a missing one draws nothing.
    for (char ch : std::string("0123456789.-+es")) {
        SCOPED_TRACE(ch);
        const Picture sheet = contactSheet({solid(200, 150, {0, 0, 200})}, {std::string(1, ch)}, 200, 150, 4);
        // The label's 2 × 2 font pixels start 4 pixels into the tile, inside a black box.
        EXPECT_TRUE(hasInk(sheet, 8, 8, 18, 22, {255, 255, 255}));
        EXPECT_EQ(at(sheet, 4 + 2, 4 + 2), (Rgb{0, 0, 0}));
        EXPECT_EQ(at(sheet, 4 + 40, 4 + 40), (Rgb{0, 0, 200}));
    }
}
