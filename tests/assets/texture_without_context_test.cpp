// Texture with no GL context current, as in a demo whose window could not be made: both
// loaders still read and decode their files, with their messages, but upload nothing.
#include "test_images.h"
#include "texture.h"
#include "win32_api.h"

#include <gtest/gtest.h>
#include <png.h>

namespace {

const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};

TEST(TextureWithoutContext, ReadsAndDecodesButUploadsNothing) {
    ASSERT_EQ(wglGetCurrentContext(), nullptr);
    ScratchDir dir;
    PngLayout png;
    png.width = 300;
    png.height = 200;
    png.samples.assign(300 * 200 * 3, 77);
    const std::string pngPath = dir.path("red.png"), jpegPath = dir.path("blue.jpg");
    ASSERT_TRUE(writeBytes(pngPath, encodePng(png)));
    ASSERT_TRUE(writeBytes(jpegPath, encodeJpeg(641, 480, 3, twoBands(641, 480, 240, red, blue))));
    for (const std::string& path : {pngPath, jpegPath}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        Texture texture(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(texture.textureName, 0u);
        EXPECT_EQ(texture.width, path == pngPath ? 300 : 641);
        EXPECT_EQ(texture.height, path == pngPath ? 200 : 480);
    }
    // The messages are as usual: a missing JPEG is reported, a missing PNG is silent.
    testing::internal::CaptureStderr();
    Texture missingJpeg(dir.path("none.jpg").c_str());
    Texture missingPng(dir.path("none.png").c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), dir.path("none.jpg") + ": Unable to load JPG File!\n");
    // A damaged PNG: libpng's line, after one naming the file.
    const std::string damaged = dir.path("damaged.png");
    ASSERT_TRUE(writeBytes(damaged, {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}));
    testing::internal::CaptureStderr();
    Texture damagedPng(damaged.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              damaged + ": PNG file not loaded:\nlibpng error: Not a PNG file\n");
}

}  // namespace
