// loadJpeg on files made by libjpeg's compressor: layout, row order, grey and CMYK files,
// oversized pictures, a missing file, and a file that is no JPEG.
#include "hostile_files.h"
#include "test_images.h"
#include "jpeg_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

namespace {

// Solid colours at the channel extremes: a band read from the wrong row, or with red and blue
// swapped, misses by 255, far outside any tolerance used here.
const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};

// Compares the three bytes at p with an RGB colour, each channel allowed to be off by tolerance
// inclusive, because JPEG is lossy and exact values can't be expected. The caller must make sure
// that p points at three readable bytes.
bool near(const uint8_t* p, int r, int g, int b, int tolerance = 12) {
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

std::unique_ptr<Image> loadBytes(const ScratchDir& dir, const std::vector<uint8_t>& bytes) {
    std::string path = dir.path("picture.jpg");
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so can't
    // be used in a function that returns one. Every call with the same dir overwrites the same
    // picture.jpg.
    EXPECT_TRUE(writeBytes(path, bytes));
    return loadJpeg(path.c_str());
}

}  // namespace

TEST(LoadJpeg, OddWidthRowsArePackedTopRowFirst) {
    ScratchDir dir;
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        auto image = loadBytes(dir, encodeJpeg(641, 480, 3, twoBands(641, 480, 240, red, blue), progressive));
        ASSERT_TRUE(image && image->pixels);
        EXPECT_EQ(image->width, 641);
        EXPECT_EQ(image->height, 480);
        // 641 × 3 bytes. The odd width matters: 1923 is no multiple of 4, so rows padded to 4
        // bytes would give 1924 and fail here.
        EXPECT_EQ(image->stride, 1923);
        // Row 0 is the picture's top (red), the last row its bottom (blue), with no gap
        // between rows: the last pixel of the buffer is bottom-right.
        EXPECT_TRUE(near(image->pixels.get(), 255, 0, 0));
        // Last pixel of row 100, still above the colour change at row 240.
        EXPECT_TRUE(near(image->pixels.get() + 100 * 1923 + 640 * 3, 255, 0, 0));
        // 923040 is 1923 × 480, the whole buffer, so three bytes before its end is the last pixel.
        EXPECT_TRUE(near(image->pixels.get() + 923040 - 3, 0, 0, 255));
        EXPECT_TRUE(near(image->pixels.get() + 300 * 1923, 0, 0, 255));
    }
}

TEST(LoadJpeg, GreyAndCmykFilesComeOutAsRgb) {
    ScratchDir dir;
    std::vector<uint8_t> grey(40 * 30);
    // 600 of the 1200 samples are dark, which is rows 0 to 14 of 40 samples each. The pixels
    // checked are in the first and last rows, well away from that edge, so a tolerance of 4 is
    // enough.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = i < grey.size() / 2 ? 60 : 220;
    auto image = loadBytes(dir, encodeJpeg(40, 30, 1, grey));
    ASSERT_TRUE(image && image->pixels);
    // 40 × 3: the single grey sample is spread over three equal channels.
    EXPECT_EQ(image->stride, 120);
    EXPECT_TRUE(near(image->pixels.get(), 60, 60, 60, 4));
    EXPECT_TRUE(near(image->pixels.get() + 29 * 120 + 39 * 3, 220, 220, 220, 4));

    // libjpeg writes CMYK with the Adobe marker, so the samples are read as Adobe's inverted
    // CMYK: red = C·K, green = M·K, blue = Y·K (over 255).
    std::vector<uint8_t> cmyk(16 * 16 * 4);
    // Every pixel is C 255, M 0, Y 128, K 255. With K at 255 the products over 255 leave C, M and
    // Y unchanged, hence the expected 255, 0, 128.
    for (size_t i = 0; i < cmyk.size(); i += 4) {
        cmyk[i] = 255;
        cmyk[i + 1] = 0;
        cmyk[i + 2] = 128;
        cmyk[i + 3] = 255;
    }
    image = loadBytes(dir, encodeJpeg(16, 16, 4, cmyk));
    ASSERT_TRUE(image && image->pixels);
    EXPECT_EQ(image->stride, 48);
    EXPECT_TRUE(near(image->pixels.get(), 255, 0, 128));
    EXPECT_TRUE(near(image->pixels.get() + (16 * 16 - 1) * 3, 255, 0, 128));
}

TEST(LoadJpeg, PictureTooLargeForA32BitBufferIsRefused) {
    ScratchDir dir;
    std::vector<uint8_t> bytes = encodeJpeg(8, 8, 3, twoBands(8, 8, 4, red, blue));
    // Make the frame header claim 65000 × 65000: 12.7 GB of RGB.
    size_t sof = 2;
    while (sof + 9 < bytes.size() && !(bytes[sof] == 0xFF && bytes[sof + 1] == 0xC0)) ++sof;
    // If the search found no frame header, sof + 9 has reached the size, and the test stops before
    // it patches unrelated bytes.
    ASSERT_LT(sof + 9, bytes.size());
    // After the two marker bytes come two of length and one of precision, so height starts at sof
    // + 5 and width at sof + 7. Both are big-endian: 0xFDE8 is 65000.
    for (size_t at : {sof + 5, sof + 7}) {
        bytes[at] = 0xFD;
        bytes[at + 1] = 0xE8;
    }
    testing::internal::CaptureStderr();
    auto image = loadBytes(dir, bytes);
    std::string err = testing::internal::GetCapturedStderr();
    // A refused picture still yields an Image, with null pixels and zero width, whereas a file
    // that can't be opened yields a null pointer.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, nullptr);
    EXPECT_EQ(image->width, 0);
    EXPECT_NE(err.find("JPEG picture 65000 x 65000 refused: its sides round up to 65536 x 65536, above 16384"),
              std::string::npos)
        << err;
}

TEST(LoadJpeg, RefusalNamesItsRealReason) {
    ScratchDir dir;
    // Each case trips one limit only. In the first, 8 exceeds a side of 4 while the byte cap stays
    // at its constant; in the second, 128 fits within 1024, but 128 × 64 × 3 = 24576 bytes exceeds
    // 10000.
    struct Case {
        int width, height;
        PictureLimits limits;
        const char* reason;
    } cases[] = {
        {8, 8, PictureLimits{4, PictureLimits::byteCap}, "JPEG picture 8 x 8 refused: its sides round up to 8 x 8, above 4, the largest texture side"},
        {100, 60, PictureLimits{1024, 10000}, "JPEG picture 100 x 60 refused: as a 128 x 64 texture it takes 24576 bytes, above the cap of 10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::string path = dir.path("picture.jpg");
        ASSERT_TRUE(writeBytes(path, encodeJpeg(c.width, c.height, 3, twoBands(c.width, c.height, 2, red, blue))));
        // Capture starts after the ASSERT above, so an early return can't leave it running; gtest
        // allows only one stderr capture at a time.
        testing::internal::CaptureStderr();
        auto image = loadJpeg(path.c_str(), c.limits);
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixels, nullptr);
        EXPECT_EQ(err, path + ": " + c.reason + "\n");
    }
}

TEST(LoadJpeg, FolderOrFifoInsteadOfAFileCannotBeOpened) {
    ScratchDir dir;
    std::string fifo = dir.path("pipe.jpg");
    // Nothing writes to this FIFO, so a plain blocking open for reading would hang the test
    // instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir.dir(), fifo}) {
        testing::internal::CaptureStderr();
        auto image = loadJpeg(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": Unable to load JPG File!\n");
        EXPECT_EQ(image, nullptr);
    }
}

TEST(DecodeJpegBytes, ReturnsLibjpegsMessageInsteadOfEndingTheProcess) {
    Image image;
    std::string error;
    const std::vector<uint8_t> good = encodeJpeg(40, 30, 3, twoBands(40, 30, 10, red, blue), true);
    ASSERT_TRUE(decodeJpegBytes(good.data(), good.size(), &image, PictureLimits(), &error)) << error;
    EXPECT_EQ(image.width, 40);
    EXPECT_TRUE(near(image.pixels.get(), 255, 0, 0));
    const std::vector<uint8_t> notJpeg = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    // image still holds the 40 × 30 picture from the first call, so the checks below show that a
    // failed decode empties it.
    EXPECT_FALSE(decodeJpegBytes(notJpeg.data(), notJpeg.size(), &image, PictureLimits(), &error));
    EXPECT_EQ(error, "Not a JPEG file: starts with 0x89 0x50");
    EXPECT_EQ(image.pixels.get(), nullptr);
    EXPECT_EQ(image.width, 0);
}

TEST(LoadJpeg, MissingFileShowsOneMessageAndGivesNoImage) {
    testing::internal::CaptureStderr();
    auto image = loadJpeg("missing.jpg");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "missing.jpg: Unable to load JPG File!\n");
    EXPECT_EQ(image, nullptr);
}

TEST(LoadJpeg, TruncatedFileWarnsAndStillGivesAWholeImage) {
    ScratchDir dir;
    std::vector<uint8_t> bytes = encodeJpeg(64, 64, 3, twoBands(64, 64, 32, red, blue));
    size_t sos = 2;  // cut halfway through the scan data, after every header
    while (sos + 1 < bytes.size() && !(bytes[sos] == 0xFF && bytes[sos + 1] == 0xDA)) ++sos;
    ASSERT_LT(sos + 1, bytes.size());
    // Keeps everything before the scan marker and half of what follows, so the size is known but
    // samples and the end marker are lost.
    bytes.resize(sos + (bytes.size() - sos) / 2);
    testing::internal::CaptureStderr();
    auto image = loadBytes(dir, bytes);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image && image->pixels);
    EXPECT_EQ(image->height, 64);
    EXPECT_NE(err.find(dir.path("picture.jpg") + ": JPEG file damaged; decoded as far as it goes:\n"
                                                "Premature end of JPEG file"),
              std::string::npos)
        << err;
}

TEST(LoadJpegDeathTest, FileThatIsNoJpegEndsTheProcessWithStatusOne) {
    ScratchDir dir;
    PngLayout png;
    png.samples = {1, 2, 3};
    std::string path = dir.path("picture.jpg");
    ASSERT_TRUE(writeBytes(path, encodePng(png)));
    // EXPECT_EXIT runs the call in a child process, so the test goes on after the exit. The text
    // is a regular expression searched for in the child's stderr, hence the escaped dot.
    EXPECT_EXIT(loadJpeg(path.c_str()), testing::ExitedWithCode(1),
                "picture\\.jpg: JPEG file cannot be decoded:\nNot a JPEG file: starts with 0x89 0x50");
    // A 12-bit JPEG (the frame header's precision byte made 12), which this libjpeg does not
    // decode: named too.
    std::vector<uint8_t> twelve = encodeJpeg(16, 16, 3, twoBands(16, 16, 8, red, blue));
    size_t sof = 2;
    while (sof + 4 < twelve.size() && !(twelve[sof] == 0xFF && twelve[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 4, twelve.size());
    // The precision byte follows the two marker bytes and the two length bytes.
    twelve[sof + 4] = 12;
    const std::string twelvePath = dir.path("twelve.jpg");
    ASSERT_TRUE(writeBytes(twelvePath, twelve));
    EXPECT_EXIT(loadJpeg(twelvePath.c_str()), testing::ExitedWithCode(1),
                "twelve\\.jpg: JPEG file cannot be decoded:\nUnsupported JPEG data precision 12");
    std::string empty = dir.path("empty.jpg");
    ASSERT_TRUE(writeBytes(empty, {}));
    EXPECT_EXIT(loadJpeg(empty.c_str()), testing::ExitedWithCode(1), "Empty input file");
}

TEST(LoadJpegDeathTest, MoreScansThanAnyRealFileEndTheProcessLikeAnyUndecodableFile) {
    ScratchDir dir;
    std::string path = dir.path("scans.jpg");
    ASSERT_TRUE(writeBytes(path, jpegWithScans(maxJpegScans)));
    auto image = loadJpeg(path.c_str());  // the limit itself is fine
    ASSERT_TRUE(image && image->pixels);
    ASSERT_TRUE(writeBytes(path, jpegWithScans(maxJpegScans + 1)));
    // The limit is inclusive: maxJpegScans loads, one more ends the process. The message spells
    // out 100, so changing the constant means changing this text too.
    EXPECT_EXIT(loadJpeg(path.c_str()), testing::ExitedWithCode(1), "JPEG stream has more than 100 scans");
}
