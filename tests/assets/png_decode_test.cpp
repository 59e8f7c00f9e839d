// decodePng on files made by libpng's writer: every colour type and depth, interlacing,
// transparency, gamma, and damaged files.
#include "test_images.h"
#include "png_bind.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>

#include <zlib.h>

namespace {

// A 3 × 2 picture: each case gives its samples, and the RGBA it must decode to.
struct ColourCase {
    std::string what;
    PngLayout layout;
    std::vector<uint8_t> expected;  // RGB or RGBA, 6 pixels
    int channels;
};

PngLayout layout(int colorType, int depth, std::vector<uint16_t> samples, bool interlaced = false) {
    PngLayout s;
    s.width = 3;
    s.height = 2;
    s.colorType = colorType;
    s.bitDepth = depth;
    s.samples = std::move(samples);
    s.interlaced = interlaced;
    return s;
}

std::vector<ColourCase> colourCases() {
    std::vector<ColourCase> cases;
    // Grey: the top-left pixel black, the bottom-right white, a middle grey at (1, 0).
    cases.push_back({"grey 1", layout(PNG_COLOR_TYPE_GRAY, 1, {0, 1, 0, 1, 0, 1}),
                     {0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255}, 3});
    cases.push_back({"grey 2", layout(PNG_COLOR_TYPE_GRAY, 2, {0, 1, 2, 3, 0, 3}),
                     {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255, 0, 0, 0, 255, 255, 255}, 3});
    cases.push_back({"grey 4", layout(PNG_COLOR_TYPE_GRAY, 4, {0, 1, 15, 5, 10, 15}),
                     {0, 0, 0, 17, 17, 17, 255, 255, 255, 85, 85, 85, 170, 170, 170, 255, 255, 255}, 3});
    cases.push_back({"grey 8", layout(PNG_COLOR_TYPE_GRAY, 8, {0, 7, 200, 1, 2, 255}),
                     {0, 0, 0, 7, 7, 7, 200, 200, 200, 1, 1, 1, 2, 2, 2, 255, 255, 255}, 3});
    cases.push_back({"grey 16", layout(PNG_COLOR_TYPE_GRAY, 16, {0, 0x0700, 0xC8FF, 0x0100, 0x0200, 0xFFFF}),
                     {0, 0, 0, 7, 7, 7, 200, 200, 200, 1, 1, 1, 2, 2, 2, 255, 255, 255}, 3});
    cases.push_back({"grey+alpha 8", layout(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 255, 20, 0, 30, 128, 40, 1, 50, 2, 60, 3}),
                     {10, 10, 10, 255, 20, 20, 20, 0, 30, 30, 30, 128, 40, 40, 40, 1, 50, 50, 50, 2, 60, 60, 60, 3}, 4});
    cases.push_back({"grey+alpha 16",
                     layout(PNG_COLOR_TYPE_GRAY_ALPHA, 16,
                          {0x0A00, 0xFFFF, 0x1400, 0, 0x1E00, 0x8000, 0x2800, 0x0100, 0x3200, 0x0200, 0x3C00, 0x0300}),
                     {10, 10, 10, 255, 20, 20, 20, 0, 30, 30, 30, 128, 40, 40, 40, 1, 50, 50, 50, 2, 60, 60, 60, 3}, 4});
    std::vector<uint16_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<uint8_t> rgbBytes(rgb.begin(), rgb.end());
    cases.push_back({"rgb 8", layout(PNG_COLOR_TYPE_RGB, 8, rgb), rgbBytes, 3});
    cases.push_back({"rgb 8 interlaced", layout(PNG_COLOR_TYPE_RGB, 8, rgb, true), rgbBytes, 3});
    std::vector<uint16_t> rgb16;
    for (uint16_t v : rgb) rgb16.push_back(static_cast<uint16_t>(v << 8 | 0x7F));
    cases.push_back({"rgb 16", layout(PNG_COLOR_TYPE_RGB, 16, rgb16), rgbBytes, 3});
    cases.push_back({"rgb 16 interlaced", layout(PNG_COLOR_TYPE_RGB, 16, rgb16, true), rgbBytes, 3});
    std::vector<uint16_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::vector<uint16_t> rgba16;
    for (uint16_t v : rgba) rgba16.push_back(static_cast<uint16_t>(v << 8));
    cases.push_back({"rgba 8", layout(PNG_COLOR_TYPE_RGB_ALPHA, 8, rgba), std::vector<uint8_t>(rgba.begin(), rgba.end()), 4});
    cases.push_back({"rgba 16", layout(PNG_COLOR_TYPE_RGB_ALPHA, 16, rgba16), std::vector<uint8_t>(rgba.begin(), rgba.end()), 4});
    // Palettes of every depth, with and without tRNS.
    for (int depth : {1, 2, 4, 8}) {
        PngLayout p = layout(PNG_COLOR_TYPE_PALETTE, depth, {0, 1, 1, 0, 1, 0});
        p.palette = {10, 20, 30, 200, 100, 50};
        std::string what = "palette " + std::to_string(depth);
        cases.push_back({what, p,
                         {10, 20, 30, 200, 100, 50, 200, 100, 50, 10, 20, 30, 200, 100, 50, 10, 20, 30}, 3});
    }
    {
        PngLayout p = layout(PNG_COLOR_TYPE_PALETTE, 4, {0, 1, 1, 0, 1, 0}, true);
        p.palette = {10, 20, 30, 200, 100, 50};
        p.paletteAlpha = {0};  // entry 0 clear, entry 1 opaque
        cases.push_back({"palette 4 interlaced with tRNS", p,
                         {10, 20, 30, 0, 200, 100, 50, 255, 200, 100, 50, 255, 10, 20, 30, 0, 200, 100, 50, 255, 10,
                          20, 30, 0},
                         4});
    }
    {
        PngLayout p = layout(PNG_COLOR_TYPE_GRAY, 8, {0, 7, 200, 1, 2, 255});
        p.hasTransparentColor = true;
        p.transparentColor[0] = 7;
        cases.push_back({"grey 8 with tRNS", p,
                         {0, 0, 0, 255, 7, 7, 7, 0, 200, 200, 200, 255, 1, 1, 1, 255, 2, 2, 2, 255, 255, 255, 255, 255},
                         4});
    }
    {
        PngLayout p = layout(PNG_COLOR_TYPE_RGB, 8, rgb);
        p.hasTransparentColor = true;
        p.transparentColor[0] = 0;
        p.transparentColor[1] = 255;
        p.transparentColor[2] = 0;
        cases.push_back({"rgb 8 with tRNS", p, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255}, 4});
    }
    return cases;
}

}  // namespace

TEST(DecodePng, EveryColourTypeAndDepthGivesEightBitRgbOrRgba) {
    unsetenv("VIEWING_GAMMA");
    for (const ColourCase& c : colourCases()) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> file = encodePng(c.layout);
        ASSERT_FALSE(file.empty());
        PngImage image;
        ASSERT_TRUE(decodePng(file.data(), file.size(), true, &image));
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        EXPECT_EQ(image.fileDepth, c.layout.bitDepth);
        ASSERT_EQ(image.channels, c.channels);
        std::vector<uint8_t> got(image.pixels.get(), image.pixels.get() + 6 * image.channels);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(DecodePng, SolidModeDropsAlpha) {
    PngLayout p = layout(PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 0, 4, 5, 6, 9, 7, 8, 9, 10, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
    std::vector<uint8_t> file = encodePng(p);
    PngImage image;
    ASSERT_TRUE(decodePng(file.data(), file.size(), false, &image));
    ASSERT_EQ(image.channels, 3);
    EXPECT_EQ(image.pixels[3], 4);
}

// Gamma applies only when VIEWING_GAMMA is set and the file carries gAMA.
TEST(DecodePng, ViewingGammaCorrectsOnlyFilesWithGama) {
    PngLayout withGama = layout(PNG_COLOR_TYPE_GRAY, 8, {128, 128, 128, 128, 128, 128});
    withGama.gamma = 1.0 / 2.2;
    PngLayout withoutGama = withGama;
    withoutGama.gamma = 0.0;
    auto first = [](const PngLayout& s) {
        std::vector<uint8_t> file = encodePng(s);
        PngImage image;
        EXPECT_TRUE(decodePng(file.data(), file.size(), true, &image));
        return image.pixels ? static_cast<int>(image.pixels[0]) : -1;
    };
    unsetenv("VIEWING_GAMMA");
    EXPECT_EQ(first(withGama), 128);
    setenv("VIEWING_GAMMA", "2.2", 1);
    EXPECT_EQ(first(withGama), 128);  // file and display agree: nothing changes
    EXPECT_EQ(first(withoutGama), 128);
    setenv("VIEWING_GAMMA", "1.0", 1);
    EXPECT_LT(first(withGama), 100);  // a linear display darkens the file's mid grey
    setenv("VIEWING_GAMMA", "nonsense", 1);
    EXPECT_EQ(first(withGama), 128);
    unsetenv("VIEWING_GAMMA");
}

// A grey file with a tRNS chunk, written by hand: libpng's writer will not write a value
// outside the file's range.
std::vector<uint8_t> withGreyTrns(std::vector<uint8_t> file, uint16_t grey) {
    const uint8_t chunk[] = {0, 0, 0, 2, 't', 'R', 'N', 'S', static_cast<uint8_t>(grey >> 8), static_cast<uint8_t>(grey)};
    const uLong crc = crc32(0L, chunk + 4, 6);
    std::vector<uint8_t> tail(chunk, chunk + sizeof chunk);
    for (int i = 0; i < 4; ++i) tail.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
    file.insert(file.begin() + 33, tail.begin(), tail.end());  // after the signature and IHDR
    return file;
}

// A tRNS value that no sample of the file can have makes nothing transparent: 255 in a 1-bit
// file is not white (1), as libpng's own readers have it; 1 is.
TEST(DecodePng, TransparentGreyOutsideTheFilesRangeIsIgnored) {
    unsetenv("VIEWING_GAMMA");
    const std::vector<uint8_t> plain = encodePng(layout(PNG_COLOR_TYPE_GRAY, 1, {0, 1, 0, 1, 0, 1}));
    for (uint16_t value : {255, 1}) {
        SCOPED_TRACE(value);
        const std::vector<uint8_t> file = withGreyTrns(plain, value);
        PngImage image;
        ASSERT_TRUE(decodePng(file.data(), file.size(), true, &image));
        if (value == 255) {
            ASSERT_EQ(image.channels, 3);
            EXPECT_EQ(std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + 6),
                      (std::vector<uint8_t>{0, 0, 0, 255, 255, 255}));
        } else {
            ASSERT_EQ(image.channels, 4);
            EXPECT_EQ(std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + 8),
                      (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 255, 0}));
        }
    }
}

// A 16-bit file is gamma-corrected before its samples are cut to 8 bits: its darkest tones,
// below 256 of 65535, come out as the correction makes them and not all 0.
TEST(DecodePng, SixteenBitSamplesAreCorrectedBeforeTheyAreCut) {
    const std::vector<uint16_t> samples = {0, 40, 255, 256, 1024, 65535};
    PngLayout linear = layout(PNG_COLOR_TYPE_GRAY, 16, samples);
    linear.gamma = 1.0;
    const std::vector<uint8_t> file = encodePng(linear);
    setenv("VIEWING_GAMMA", "2.2", 1);
    PngImage image;
    const bool ok = decodePng(file.data(), file.size(), true, &image);
    unsetenv("VIEWING_GAMMA");
    ASSERT_TRUE(ok);
    ASSERT_EQ(image.channels, 3);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(samples[i]);
        const double corrected = 65535.0 * std::pow(samples[i] / 65535.0, 1.0 / 2.2);
        const int expected = static_cast<int>(std::lround(corrected)) >> 8;
        EXPECT_NEAR(image.pixels[3 * i], expected, 1);
    }
    EXPECT_GE(image.pixels[3 * 2], 19);  // 255 of 65535: 20 after the correction, 0 if cut first
}

TEST(DecodePng, DamagedFilesFailWithLibpngsMessage) {
    std::vector<uint8_t> good = encodePng(layout(PNG_COLOR_TYPE_RGB, 8, std::vector<uint16_t>(18, 9)));
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    std::vector<uint8_t> badCrc = good;
    badCrc[20] ^= 0xFF;  // inside IHDR
    std::vector<uint8_t> notPng = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> huge = encodePng(layout(PNG_COLOR_TYPE_RGB, 8, {}));
    // IHDR width and height (big-endian at 16 and 20) made 60000 × 60000 with a valid CRC:
    // the decoder must refuse before allocating 10 GB.
    for (int i : {16, 20}) {
        huge[i] = 0;
        huge[i + 1] = 0;
        huge[i + 2] = 0xEA;
        huge[i + 3] = 0x60;
    }
    uLong crc = crc32(0L, huge.data() + 12, 17);  // chunk type and data
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {{"truncated", truncated}, {"bad CRC", badCrc}, {"not a PNG", notPng}, {"empty", {}}, {"huge", huge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PngImage image;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(decodePng(c.bytes.data(), c.bytes.size(), true, &image));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("libpng error: "), std::string::npos) << err;
        EXPECT_EQ(image.pixels.get(), nullptr);
        EXPECT_EQ(image.width, 0u);
        // Given the file's name, a line with it comes first and libpng's line stays as it is.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(decodePng(c.bytes.data(), c.bytes.size(), true, &image, PictureLimits(), "damaged.png"));
        const std::string named = testing::internal::GetCapturedStderr();
        EXPECT_EQ(named, "damaged.png: PNG file not loaded:\n" + err) << named;
        if (std::string(c.what) == "huge") {
            EXPECT_NE(err.find("picture 60000 x 60000 refused: its sides round up to 65536 x 65536"), std::string::npos) << err;
        }
    }
}
