// The desktop icon: a round picture on a transparent ground at every installed size, and
// make_icon's answers to a bad size and an unwritable path.
#include "demo_icon.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(Icon, IsRoundAndOpaqueInsideAtEverySize) {
    for (int size : {32, 48, 64, 128, 256}) {
        const Picture icon = paintIcon(size);
        ASSERT_EQ(icon.width(), size);
        ASSERT_EQ(icon.height(), size);
        ASSERT_EQ(icon.channels(), 4);
        const int last = size - 1, middle = size / 2;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(icon.pixel(x, y)[3], 0) << size << ": corner " << x << "," << y;
        // The disc nearly fills the square; the sphere in the middle is red off its highlight.
        EXPECT_EQ(icon.pixel(middle, size / 16)[3], 255) << size;
        EXPECT_EQ(icon.pixel(middle, middle)[3], 255) << size;
        const uint8_t* centre = icon.pixel(middle + size / 16, middle + size / 16);
        EXPECT_GT(centre[0], 2 * centre[2]) << size << ": sphere colour";
    }
}

TEST(MakeIcon, RefusesABadSizeAndLeavesNoFileBehind) {
    ScratchDir scratch;
    const std::string file = scratch.path("icon.png");
    ScratchDir outputs;
    auto makeIcon = [&](const std::string& size, const std::string& path) {
        return runInFolder(outputs, outputs.dir(), MAKE_ICON, {size, path}).status;
    };
    for (const char* size : {"0", "15", "1025", "48px", ""}) EXPECT_EQ(makeIcon(size, file), 1) << "'" << size << "'";
    EXPECT_EQ(makeIcon("48", scratch.path("no/such/icon.png")), 1);
    EXPECT_TRUE(readBytes(file).empty());

    ASSERT_EQ(makeIcon("48", file), 0);
    const std::vector<uint8_t> png = readBytes(file);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    // Nothing else is left in the folder: no temporary file under any name.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.dir()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"icon.png"});
}

}  // namespace
