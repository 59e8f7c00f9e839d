// Every command reads its line the same way and ends with the same statuses: an unknown option
// or a bad number is one line on stderr naming it and status 2, --help is the usage on stdout
// and status 0, and so is --version with its one line "PROGRAM VERSION". Nothing here gets as
// far as starting a server or reading data.
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

TEST(CommandLine, EveryCommandNamesABadLineAndAnswersHelpAndVersion) {
    ScratchDir dir;
    const std::string build = TOOLS_DIR;
    struct Case {
        std::string program;
        const char* args;
        int status;
        const char* says;  // on stderr, one line; for status 0, the start of stdout
    } cases[] = {
        {build + "/demo-frames", "--bogus 10", 2, "demo-frames: unknown option --bogus (see demo-frames --help)"},
        {build + "/demo-frames", "12x", 2, "demo-frames: T: 12x is not a scene time from 0 to under 90"},
        {build + "/demo-frames", "--help", 0, "usage: demo-frames "},
        {build + "/demo-frames", "--version", 0, "demo-frames " VERSION "\n"},
        {build + "/demo-capture", "a.mp4 --bogus", 2, "demo-capture: unknown option --bogus (see demo-capture --help)"},
        {build + "/demo-capture", "a.mp4 --fps 24.5", 2, "demo-capture: --fps: 24.5 is not a whole number from 1 to 240"},
        {build + "/demo-capture", "a.mp4 --to inf", 2, "demo-capture: --to: inf is not a time from 0 to 90"},
        {build + "/demo-capture", "--help", 0, "usage: demo-capture "},
        {build + "/demo-capture", "--version", 0, "demo-capture " VERSION "\n"},
        {build + "/ebr-tool", "--bogus", 2, "ebr-tool: unknown option --bogus (see ebr-tool --help)"},
        {build + "/ebr-tool", "info --bogus a.ebr", 2, "ebr-tool info: unknown option --bogus (see ebr-tool info --help)"},
        {build + "/ebr-tool", "from-obj a.obj b.ebr --scale nan", 2, "ebr-tool from-obj: --scale: nan is not a positive number"},
        {build + "/ebr-tool", "from-obj a.obj b.ebr --scale 1e-50", 2, "ebr-tool from-obj: --scale: 1e-50 is not a positive number"},
        {build + "/ebr-tool", "preview a.ebr b.png --t 1e39", 2, "ebr-tool preview: --t: 1e39 is not a number of seconds"},
        {build + "/ebr-tool", "--help", 0, "usage: ebr-tool "},
        {build + "/ebr-tool", "--version", 0, "ebr-tool " VERSION "\n"},
        {build + "/demo-player", "--bogus", 2, "demo-player: unknown option --bogus (see demo-player --help)"},
        {build + "/demo-player", "--loop 37:35", 2, "demo-player: --loop: 37:35 is not A:B with 0 <= A < B <= 90"},
        {build + "/demo-player", "--size 800x600 --fullscreen", 2, "demo-player: --size excludes --fullscreen"},
        {build + "/demo-player", "--at 90", 2, "demo-player: --at: 90 is not a scene time from 0 to under 90"},
        {build + "/demo-player", "--help", 0, "usage: demo-player "},
        {build + "/demo-player", "--version", 0, "demo-player " VERSION "\n"},
        {LAUNCHER, "--bogus", 2, "unknown option --bogus: the demo takes --aa, --no-aa and --window"},
        {LAUNCHER, "--help", 0, "usage: "},
        {LAUNCHER, "--window --aa --help", 0, "usage: "},
        {LAUNCHER, "--aa --bogus", 2, "unknown option --bogus: the demo takes --aa, --no-aa and --window"},
        {build + "/demo-player", "--aa --no-aa", 2, "demo-player: --aa excludes --no-aa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.args);
        const ProgramRun run = runInFolder(dir, dir.dir(), c.program, words(c.args));
        EXPECT_EQ(run.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(run.out.rfind(c.says, 0), 0u) << run.out;
            if (std::string(c.args) == "--version") {
                EXPECT_EQ(run.out, c.says);  // the version line is all of it
            }
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
}
