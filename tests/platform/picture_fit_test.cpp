// centredFit for pictures and areas of any shape, beyond the demo's 4:3 (whose video-frame
// layouts the capture settings' tests cover).
#include "picture_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CentredFit, LargestAreaOfThePicturesShapeCentredInTheArea) {
    struct Case {
        int pictureWidth, pictureHeight, areaWidth, areaHeight;
        Viewport expected;
    };
    const Case cases[] = {
        {800, 600, 1280, 1024, {0, 32, 1280, 960}},   // a 5:4 desktop
        {800, 600, 1920, 1080, {240, 0, 1440, 1080}},  // 16:9
        {800, 600, 640, 480, {0, 0, 640, 480}},        // smaller, same shape
        {1280, 1024, 800, 600, {25, 0, 750, 600}},     // 5:4 into 4:3
        {1, 1, 3, 2, {0, 0, 2, 2}},                    // an odd leftover: its pixel after
        {0, 600, 800, 600, {0, 0, 800, 600}},          // no picture: the whole area
    };
    for (const Case& c : cases) {
        const Viewport v = centredFit(c.pictureWidth, c.pictureHeight, c.areaWidth, c.areaHeight);
        const std::string name = std::to_string(c.pictureWidth) + "x" + std::to_string(c.pictureHeight) +
                                 " in " + std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight);
        EXPECT_EQ(v.x, c.expected.x) << name;
        EXPECT_EQ(v.y, c.expected.y) << name;
        EXPECT_EQ(v.width, c.expected.width) << name;
        EXPECT_EQ(v.height, c.expected.height) << name;
    }
}

TEST(DrawnSize, TheFittedAreaWhereLargerElseThePicturesOwnSize) {
    struct Case {
        int areaWidth, areaHeight;
        int width, height;  // drawn at, for an 800 × 600 picture
    };
    const Case cases[] = {
        {1920, 1080, 1440, 1080},  // 16:9: the 4:3 area between the bars, drawn at its own size
        {1280, 1024, 1280, 960},   // 5:4
        {3840, 2160, 2880, 2160},  // 4K
        {800, 600, 800, 600},      // the picture's own size
        {640, 480, 800, 600},      // smaller: drawn at its own size and scaled down
        {800, 500, 800, 600},      // a smaller fitted area, wider
        {0, 0, 800, 600},          // no area
    };
    for (const Case& c : cases) {
        const Viewport v = drawnSize(800, 600, c.areaWidth, c.areaHeight);
        const std::string name = std::to_string(c.areaWidth) + "x" + std::to_string(c.areaHeight);
        EXPECT_EQ(std::to_string(v.x) + "," + std::to_string(v.y) + " " + std::to_string(v.width) + "x" +
                      std::to_string(v.height),
                  "0,0 " + std::to_string(c.width) + "x" + std::to_string(c.height))
            << name;
    }
}

}  // namespace
