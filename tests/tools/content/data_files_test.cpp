// The build-step programs: they write all sixteen files, the same bytes on every run, and
// every file decodes as the format its name promises (".ebr" by a small reader here, JPEG
// through libjpeg, PNG through libpng); and the build's list of the data files is the demo's.
#include "child_process.h"
#include "demo_assets.h"
#include "demo_meshes.h"
#include "demo_textures.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <unistd.h>

#include <jpeglib.h>  // needs FILE declared first
#include <png.h>
#include <filesystem>

namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers have to notice
// emptiness themselves. Stream buffer iterators take every byte, where formatted reading would
// skip white space.
std::vector<uint8_t> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs both tools into a fresh folder and returns its path.
std::string generateInto(const char* tag) {
    // The tag keeps the two folders of one run apart, and the process id keeps apart test programs
    // running at the same time.
    const std::string dir = std::string(testing::TempDir()) + "demo_data_" + tag + "_" + std::to_string(::getpid());
    std::error_code ignored;
    // A folder left by an earlier process with the same id must go: create_directories() returns
    // false for one that exists, and stale files could pass for fresh output.
    std::filesystem::remove_all(dir, ignored);
    EXPECT_TRUE(std::filesystem::create_directories(dir)) << dir;
    for (const char* maker : {MAKE_MESHES, MAKE_TEXTURES}) {
        ChildProcess make({maker, dir});
        EXPECT_TRUE(make.started()) << make.error();
        // The exit status is known only once the program has ended, so wait() comes before
        // status(). The checks are EXPECTs because ASSERT cannot be used in a function that
        // returns a value.
        make.wait();
        EXPECT_EQ(make.status(), 0) << maker << " " << dir;
    }
    return dir;
}

// Names come from the recipes alone, so the music, which neither generator makes, has to be added
// by a caller that wants it.
std::vector<std::string> allFiles() {
    std::vector<std::string> files;
    for (const MeshRecipe& r : meshRecipes()) files.push_back(r.file);
    for (const TextureRecipe& r : textureRecipes()) files.push_back(r.file);
    return files;
}

// One list of the data files: the build's (core/data_files.cmake, written to data-files.txt for
// the release scripts) and what the generators make, with the music, are the files the demo
// reads, each once.
TEST(DataFileList, TheBuildsListAndTheGeneratorsFilesAreTheDemos) {
    // Multisets ignore order but count repeats, so a name listed twice does not equal the same
    // name listed once.
    const std::multiset<std::string> demo(std::begin(demoDataFiles), std::end(demoDataFiles));
    std::multiset<std::string> listed;
    std::ifstream list(DATA_FILE_LIST);
    ASSERT_TRUE(list) << DATA_FILE_LIST;
    // Lines are taken as they are: an empty line or a trailing space would count as a name and
    // fail the comparison.
    for (std::string line; std::getline(list, line);) listed.insert(line);
    EXPECT_EQ(listed, demo);
    std::vector<std::string> made = allFiles();
    made.push_back(musicFile);
    EXPECT_EQ(std::multiset<std::string>(made.begin(), made.end()), demo);
    // The comparisons above would still pass if every list repeated the same name. A set drops
    // repeats: a, a, b has size 2 against the multiset's 3.
    EXPECT_EQ(std::set<std::string>(demo.begin(), demo.end()).size(), demo.size());
}

// Both folders are generated once for the whole suite and shared by its tests, which must
// therefore only read them.
class GeneratedData : public testing::Test {
protected:
    static void SetUpTestSuite() {
        first_ = new std::string(generateInto("first"));
        second_ = new std::string(generateInto("second"));
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        // The folders are removed before the strings are deleted, since the strings hold their
        // paths.
        std::filesystem::remove_all(*first_, ignored);
        std::filesystem::remove_all(*second_, ignored);
        delete first_;
        delete second_;
    }
    static std::string* first_;
    static std::string* second_;
};
std::string* GeneratedData::first_ = nullptr;
std::string* GeneratedData::second_ = nullptr;

TEST_F(GeneratedData, TwoRunsWriteTheSameSixteenFilesByteForByte) {
    const std::vector<std::string> files = allFiles();
    EXPECT_EQ(files.size(), 16u);
    for (const std::string& f : files) {
        const std::vector<uint8_t> a = readAll(*first_ + "/" + f), b = readAll(*second_ + "/" + f);
        // Two missing files would both read as empty and compare equal, so emptiness is ruled out
        // first.
        EXPECT_FALSE(a.empty()) << f;
        EXPECT_TRUE(a == b) << f << " differs between two runs";
    }
}

// A reader as small as the format: counts, name, vertices, triangles, nothing left over.
TEST_F(GeneratedData, MeshFilesParseExactlyAndMatchTheirGenerators) {
    for (const MeshRecipe& r : meshRecipes()) {
        const std::vector<uint8_t> bytes = readAll(*first_ + "/" + r.file);
        size_t at = 0;
        // Reads the next four bytes in the machine's own byte order and moves on; at the end of
        // the file it returns false and changes nothing. memcpy is used because a name of any
        // length can leave `at` unaligned.
        auto i32 = [&](int32_t& out) {
            if (at + 4 > bytes.size()) return false;
            std::memcpy(&out, &bytes[at], 4);
            at += 4;
            return true;
        };
        int32_t parts = 0;
        ASSERT_TRUE(i32(parts)) << r.file;
        ASSERT_GT(parts, 0) << r.file;
        for (int32_t p = 0; p < parts; ++p) {
            int32_t vertices = 0, triangles = 0, nameLength = 0;
            ASSERT_TRUE(i32(vertices) && i32(triangles) && i32(nameLength)) << r.file;
            // Checked before the skip below, where a negative length would turn into a huge
            // unsigned offset.
            ASSERT_TRUE(vertices > 0 && triangles > 0 && nameLength >= 0 && nameLength <= 100) << r.file;
            // Skips the name and 20 bytes for each vertex. A part with 24 vertices, 12 triangles
            // and a 5-byte name takes 12 + 5 + 480 + 144 = 641 bytes. The skip may pass the end of
            // a short file; as there is at least one triangle, the next read then fails.
            at += nameLength + 20 * static_cast<size_t>(vertices);
            for (int32_t k = 0; k < 3 * triangles; ++k) {
                int32_t index = -1;
                ASSERT_TRUE(i32(index)) << r.file << " ends early";
                ASSERT_TRUE(index >= 0 && index < vertices) << r.file;
            }
        }
        EXPECT_EQ(at, bytes.size()) << r.file << " has bytes after its last part";
        // Beyond parsing, the file must equal what the recipe encodes in this process, which ties
        // the tool's output to the library code.
        EXPECT_TRUE(bytes == encodeEbr(r.build())) << r.file;
    }
}

struct Decoded {
    int width = 0, height = 0, components = 0;
    bool ok = false;
};

// The manager must stay the first member: libjpeg hands the callback a pointer to it, which is
// cast back to the whole struct to reach `jump`.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default handler, which would exit the test program. An error_exit handler
// must not return, so it records the failure and jumps back into decodeJpeg().
void onJpegError(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    ADD_FAILURE() << "libjpeg: " << text;
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

Decoded decodeJpeg(const std::string& path) {
    Decoded result;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return result;
    jpeg_decompress_struct info;
    JpegFailure failure;
    // The error manager has to be in place before the decompressor is created, as creation itself
    // may report errors.
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = onJpegError;
    jpeg_create_decompress(&info);
    // setjmp() gives 0 on the first pass and 1 after an error, which skips the decoding and goes
    // on to the clean-up below.
    if (setjmp(failure.jump) == 0) {
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        std::vector<JSAMPLE> row(static_cast<size_t>(info.output_width) * info.output_components);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[1] = {row.data()};
            jpeg_read_scanlines(&info, rows, 1);
        }
        // libjpeg decodes damaged data with no more than a warning, so `ok` asks for a warning
        // count of zero once all rows are read.
        result = {static_cast<int>(info.output_width), static_cast<int>(info.output_height), info.output_components,
                  failure.manager.num_warnings == 0};
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return result;
}

struct PngDecoded {
    int width = 0, height = 0, colourType = -1;
    bool ok = false;
};

PngDecoded decodePng(const std::string& path) {
    PngDecoded result;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
    // Set after the header is read, which fills in the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it: the buffer takes width * height * 4 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    result.ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    // The file's own colour type, read from its header.
    const std::vector<uint8_t> bytes = readAll(path);
    // Decoding to RGBA hides the stored type, so it is taken from the file: 8 bytes of signature,
    // 4 of length, 4 of chunk name, 4 each for width and height and 1 for bit depth put it at
    // offset 25.
    if (bytes.size() > 25) result.colourType = bytes[25];
    png_image_free(&image);
    return result;
}

// n & (n - 1) clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves 64. Zero and negative
// numbers are ruled out first.
bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

TEST_F(GeneratedData, JpegTexturesDecodeAsColourPicturesIncludingAwkwardSizes) {
    bool someSideNotPowerOfTwo = false, someRowNotFourByteAligned = false;
    for (const TextureRecipe& r : textureRecipes()) {
        const std::string file = r.file;
        // The length test comes first because size() - 4 would wrap round for a shorter name.
        if (file.size() < 4 || file.substr(file.size() - 4) != ".jpg") continue;
        const Decoded d = decodeJpeg(*first_ + "/" + file);
        EXPECT_TRUE(d.ok) << file;
        EXPECT_EQ(d.components, 3) << file << " must be a colour JPEG";
        EXPECT_TRUE(d.width >= 64 && d.width <= 1024 && d.height >= 64 && d.height <= 1024) << file;
        someSideNotPowerOfTwo |= !powerOfTwo(d.width) || !powerOfTwo(d.height);
        // Three bytes a pixel: a width of 65 gives rows of 195 bytes, 3 over a multiple of four.
        // One such picture in the whole set is enough, as with the sides above.
        someRowNotFourByteAligned |= (d.width * 3) % 4 != 0;
    }
    EXPECT_TRUE(someSideNotPowerOfTwo);
    EXPECT_TRUE(someRowNotFourByteAligned);
}

TEST_F(GeneratedData, PngTexturesDecodeWithPaletteRgbAndAlphaAmongThem) {
    const struct {
        const char* file;
        int colourType;
    } expected[] = {
        {"red.png", PNG_COLOR_TYPE_PALETTE}, {"brvnet01.png", PNG_COLOR_TYPE_RGB},
        {"star.png", PNG_COLOR_TYPE_RGB_ALPHA}, {"brvbth02.PNG", PNG_COLOR_TYPE_RGB},
    };
    for (const auto& e : expected) {
        const PngDecoded d = decodePng(*first_ + "/" + e.file);
        EXPECT_TRUE(d.ok) << e.file;
        EXPECT_EQ(d.colourType, e.colourType) << e.file;
        EXPECT_TRUE(d.width >= 64 && d.width <= 1024 && d.height >= 64 && d.height <= 1024) << e.file;
    }
}

TEST(TexturePictures, AlphaNeverHidesThePicture) {
    // Blending ignores alpha, so the colour alone must carry the picture: the RGBA star
    // keeps plenty of contrast in its colour channels.
    const Picture star = paintStarReflection();
    ASSERT_EQ(star.channels(), 4);
    // The extremes start swapped, so the first pixel sets both. A picture of one flat colour gives
    // a difference of 0.
    int darkest = 255, brightest = 0;
    for (int y = 0; y < star.height(); ++y)
        for (int x = 0; x < star.width(); ++x) {
            const uint8_t* p = star.pixel(x, y);
            // The mean of the three colour channels; p[3], the alpha, is left out on purpose.
            const int level = (p[0] + p[1] + p[2]) / 3;
            darkest = std::min(darkest, level);
            brightest = std::max(brightest, level);
        }
    EXPECT_GT(brightest - darkest, 150);
}

TEST(TexturePictures, TestCardCarriesItsLettering) {
    // "TV SHOP" is drawn in white onto the black band across the middle of the card.
    const Picture card = paintTestCard();
    int white = 0;
    // Counts pixels with red and blue both at 255, so yellow, with no blue, is not taken for
    // white. The window is 42 rows of 250 pixels, 10500 in all, of which more than 1500 must be
    // lettering.
    for (int y = 199; y < 241; ++y)
        for (int x = 200; x < 450; ++x) white += card.pixel(x, y)[0] == 255 && card.pixel(x, y)[2] == 255;
    EXPECT_GT(white, 1500);
}

}  // namespace
