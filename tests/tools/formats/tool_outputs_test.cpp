// The files the tools write where the user says, all through OutputFile: demo-capture's video,
// demo-frames' sheet and ebr-tool's converted mesh. A FIFO in the file's place is refused with
// one line and left as it is; a symbolic link stays a link and the file it leads to gets the
// whole new content.
#include "demo_process.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TEST(ToolOutputs, AFifoIsRefusedAndALinkIsWrittenThrough) {
    ScratchDir inputs;
    const std::string obj = inputs.path("triangle.obj");
    writeText(obj, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    struct Tool {
        const char* program;
        const char* prefix;  // of its lines
        const char* extension;
        std::function<std::vector<std::string>(const std::string& out)> args;
        std::string magic;  // how its file starts
    };
    const Tool tools[] = {
        {"demo-capture", "demo-capture", ".mkv",
         [](const std::string& out) { return std::vector<std::string>{out, "--lossless", "--to", "0.05"}; },
         "\x1a\x45\xdf\xa3"},
        {"demo-frames", "demo-frames", ".png",
         [&](const std::string& out) { return std::vector<std::string>{"--out", inputs.dir(), "--sheet", out, "1"}; },
         "\x89PNG"},
        {"ebr-tool", "ebr-tool from-obj", ".ebr",
         [&](const std::string& out) { return std::vector<std::string>{"from-obj", obj, out}; }, ""},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.program);
        ScratchDir dir, outputs;
        const std::string fifo = dir.path(std::string("fifo") + tool.extension);
        const std::string target = std::string("target") + tool.extension;
        const std::string link = dir.path(std::string("link") + tool.extension);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        writeText(dir.path(target), "old");
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        const auto run = [&](const std::string& out) {
            return runInFolder(outputs, buildDir() + "/data", buildDir() + "/" + tool.program, tool.args(out));
        };

        const ProgramRun refused = run(fifo);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, std::string(tool.prefix) + ": cannot write " + fifo + ": it is a FIFO\n");
        struct stat info {};
        EXPECT_TRUE(lstat(fifo.c_str(), &info) == 0 && S_ISFIFO(info.st_mode));

        const ProgramRun written = run(link);
        EXPECT_EQ(written.status, 0) << written.err;
        char to[256] = {};
        EXPECT_GT(readlink(link.c_str(), to, sizeof to - 1), 0);
        EXPECT_EQ(std::string(to), target);
        const std::string content = readText(dir.path(target));
        EXPECT_NE(content, "old");
        EXPECT_FALSE(content.empty());
        EXPECT_EQ(content.rfind(tool.magic, 0), 0u);
        EXPECT_EQ(filesIn(dir.dir()), (std::vector<std::string>{"fifo" + std::string(tool.extension),
                                                                "link" + std::string(tool.extension), target}));
    }
}
