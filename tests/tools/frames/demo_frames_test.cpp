// The frame tool run as a user runs it, from the data folder with the real assets.
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The environment's build folder, else the one this test was built in.
std::string buildDir() {
    const char* dir = std::getenv("DEMO_BUILD_DIR");
    return dir && *dir ? dir : DEMO_FRAMES_BUILD_DIR;
}

// Runs demo-frames with `args` in a folder, by default the data folder; its exit status.
int runFrames(const std::vector<std::string>& args, const std::string& folder = buildDir() + "/data") {
    ScratchDir outputs;
    return runInFolder(outputs, folder, buildDir() + "/demo-frames", args).status;
}

std::vector<char> bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// A PNG's width and height from its header; 0 × 0 when it is no PNG.
std::pair<int, int> pngSize(const std::string& path) {
    const std::vector<char> b = bytesOf(path);
    if (b.size() < 24 || std::string(b.data() + 1, 3) != "PNG") return {0, 0};
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
               (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
    };
    return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

class DemoFrames : public ::testing::Test {
protected:
    ScratchDir scratch;
    const std::string out = scratch.dir();
};

}  // namespace

TEST_F(DemoFrames, WritesEachFrameAndALabelledSheet) {
    ASSERT_EQ(runFrames({"--out", out, "--sheet", out + "/sheet.png", "12.5", "41.2"}), 0);
    EXPECT_EQ(pngSize(out + "/frame_12.5.png"), std::make_pair(800, 600));
    EXPECT_EQ(pngSize(out + "/frame_41.2.png"), std::make_pair(800, 600));
    // Two 200 × 150 tiles side by side with 4-pixel gutters.
    EXPECT_EQ(pngSize(out + "/sheet.png"), std::make_pair(412, 158));

    // The same time gives the same picture on every run.
    ASSERT_EQ(runFrames({"--out", out + "/again", "41.2"}), 0);
    EXPECT_EQ(bytesOf(out + "/again/frame_41.2.png"), bytesOf(out + "/frame_41.2.png"));
}

// A bad command line: status 2, as for every tool.
TEST_F(DemoFrames, RejectsWhatIsNoSceneTime) {
    for (const char* args : {"", "abc", "-1", "90", "12x", "nan", "--bogus 10"}) {
        SCOPED_TRACE(args);
        std::vector<std::string> line{"--out", out};
        for (const std::string& word : words(args)) line.push_back(word);
        EXPECT_EQ(runFrames(line), 2);
    }
}

// --data reads the demo's files from another folder; relative output paths stay relative to
// where the tool was started.
TEST_F(DemoFrames, DataFolderCanBeNamed) {
    ASSERT_EQ(runFrames({"--out", out + "/here", "41.2"}), 0);
    ASSERT_EQ(runFrames({"--data", buildDir() + "/data", "--out", "there", "--sheet", "sheet.png", "41.2"}, out), 0);
    EXPECT_EQ(bytesOf(out + "/there/frame_41.2.png"), bytesOf(out + "/here/frame_41.2.png"));
    EXPECT_EQ(pngSize(out + "/sheet.png"), std::make_pair(208, 158));

    EXPECT_EQ(runFrames({"--data", out + "/none", "--out", out, "1"}, out), 1);
    EXPECT_EQ(runFrames({"--data", out + "/sheet.png", "--out", out, "1"}, out), 1);
}
