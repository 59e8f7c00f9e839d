// The frame tool run as a user runs it, from the data folder with the real assets.
#include "demo_process.h"
#include "monotonic_clock.h"
#include "scratch_dir.h"
#include "small_file_system.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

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

// --size draws the frames at that size, a shape other than 4:3 between black bars, and a
// sheet's tiles keep their size.
TEST_F(DemoFrames, SizeDrawsAtThatSize) {
    ASSERT_EQ(runFrames({"--size", "1440x1080", "--out", out, "--sheet", out + "/sheet.png", "41.2"}), 0);
    EXPECT_EQ(pngSize(out + "/frame_41.2.png"), std::make_pair(1440, 1080));
    EXPECT_EQ(pngSize(out + "/sheet.png"), std::make_pair(208, 158));
    ASSERT_EQ(runFrames({"--size", "1001x600", "--out", out, "5"}), 0);
    EXPECT_EQ(pngSize(out + "/frame_5.png"), std::make_pair(1001, 600));
}

// A bad command line: status 2, as for every tool. --size takes demo-capture's sizes.
TEST_F(DemoFrames, RejectsWhatIsNoSceneTime) {
    for (const char* args : {"", "abc", "-1", "90", "12x", "nan", "--bogus 10", "--size 800 5", "--size 15x600 5",
                             "--size 800x8193 5", "--size 800x600x2 5"}) {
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

    // The README's example: a sheet asked for alone is all that is written where it runs.
    const std::string alone = out + "/alone";
    ASSERT_EQ(mkdir(alone.c_str(), 0755), 0);
    ASSERT_EQ(runFrames({"--data", buildDir() + "/data", "--sheet", "sheet.png", "5", "41.2"}, alone), 0);
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(alone)) written.push_back(entry.path().filename());
    EXPECT_EQ(written, std::vector<std::string>{"sheet.png"});

    EXPECT_EQ(runFrames({"--data", out + "/none", "--out", out, "1"}, out), 1);
    EXPECT_EQ(runFrames({"--data", out + "/sheet.png", "--out", out, "1"}, out), 1);
}

// A file it cannot write is one line naming the file as given, with the reason: told before
// any drawing where it can be (a folder for frames that is no folder, a sheet that cannot be
// made), and leaving no temporary file when the disk fills up.
TEST_F(DemoFrames, WriteFailuresAreOneLineNamingTheFileAndTheReason) {
    const std::string aFile = out + "/file";
    writeText(aFile, "");
    SmallFileSystem disk(1 << 20, 8 << 10);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string line;
        const SmallFileSystem* needs = nullptr;  // a case that needs the full disk
    };
    const Case cases[] = {
        {"--out a file", {"--out", aFile, "1"}, "--out " + aFile + ": not a folder"},
        {"a sheet in a missing folder", {"--out", out, "--sheet", out + "/missing/s.png", "1"},
         "cannot write " + out + "/missing/s.png: No such file or directory"},
        {"a full disk", {"--out", disk.dir(), "1"}, "cannot write " + disk.dir() + "/frame_1.png: No space left on device", &disk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs && !c.needs->ok()) {
            std::printf("[ skipped  ] %s: %s\n", c.what, c.needs->why().c_str());
            continue;
        }
        ScratchDir outputs;
        const ProgramRun run = runInFolder(outputs, buildDir() + "/data", buildDir() + "/demo-frames", c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "demo-frames: " + c.line + "\n");
        EXPECT_EQ(filesIn(out), std::vector<std::string>{"file"}) << "written or left behind";
        if (c.needs) {
            EXPECT_EQ(filesIn(disk.dir()), std::vector<std::string>{SmallFileSystem::filler()});
        }
    }
}

// Ctrl-C, SIGTERM or a closed terminal while it draws ends it at once, as the shell's 128 + the
// signal, not after its last frame (it never reads its window's messages, so nothing there
// may hold a stop back), and leaves no part of a frame behind.
TEST_F(DemoFrames, StopsAtOnceOnEveryStopSignal) {
    std::vector<std::string> args{"--out", out};
    for (int t = 0; t < 80; ++t) args.push_back(std::to_string(t));
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        for (const std::string& name : filesIn(out)) std::remove((out + "/" + name).c_str());
        // No test display: demo-frames draws on its own private X server.
        DemoProcess frames(buildDir() + "/demo-frames", buildDir() + "/data", {}, args, "");
        ASSERT_TRUE(frames.started());
        for (const double deadline = monotonicSeconds() + 60.0;
             filesIn(out).empty() && monotonicSeconds() < deadline;)
            usleep(10000);
        ASSERT_FALSE(filesIn(out).empty()) << frames.err();  // drawing
        frames.signal(sig);
        ASSERT_TRUE(frames.waitExit(30.0));
        EXPECT_EQ(frames.status(), -sig) << frames.err();
        // Whole frames only: the one being written when the stop came went with its temporary name.
        const std::vector<std::string> written = filesIn(out);
        EXPECT_LT(written.size(), 80u);
        for (const std::string& name : written) EXPECT_EQ(pngSize(out + "/" + name), std::make_pair(800, 600)) << name;
    }
}
