// ForkedCall: how the forked copy's end is reported (exit, signal, time limit), what it wrote
// (more than a pipe holds, on both streams), its atexit cleanups, and output read while it runs.
#include "forked_call.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

void sayBye() { std::fputs("bye", stdout); }

TEST(ForkedCall, ReportsHowTheChildEnded) {
    struct Case {
        const char* what;
        std::function<int()> body;
        bool ended;
        int status;
    };
    const Case cases[] = {
        {"returns", [] { return 7; }, true, 7},
        {"exits", []() -> int { _exit(3); }, true, 3},
        {"aborts", []() -> int { std::abort(); }, true, -SIGABRT},
        {"hangs", []() -> int { for (;;) pause(); }, false, -SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ForkedEnd end = runForked(c.body, 0.5);
        EXPECT_EQ(end.ended, c.ended);
        EXPECT_EQ(end.status, c.status);
    }
    ForkedEnd shell;
    for (const auto& [status, shellStatus] : {std::pair{-SIGINT, 130}, std::pair{4, 4}}) {
        shell.status = status;
        EXPECT_EQ(shell.shellStatus(), shellStatus);
    }
}

TEST(ForkedCall, GivesAllTheChildWroteAndRunsItsExitCleanups) {
    // A megabyte on each stream: far beyond what a pipe holds, so the two must be read together.
    const std::string big(1 << 20, 'x');
    const ForkedEnd end = runForked(
        [&] {
            std::atexit(sayBye);
            for (size_t at = 0; at < big.size(); at += 4096) {
                std::fwrite(big.data() + at, 1, 4096, stdout);
                std::fwrite(big.data() + at, 1, 4096, stderr);
            }
            std::vector<char> touched(64 << 20, 1);  // the peak memory counts it
            return touched[12345] == 1 ? 0 : 1;
        },
        20);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.out, big + "bye");
    EXPECT_EQ(end.err, big);
    EXPECT_GT(end.peakKilobytes, 64L * 1024);
}

TEST(ForkedCall, OutputCanBeReadWhileTheChildRuns) {
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    ForkedCall call(
        [&] {
            std::fputs("ready", stdout);
            std::fflush(stdout);
            char c;
            return read(go[0], &c, 1) == 1 ? 0 : 1;  // waits for the caller's answer
        },
        20);
    ASSERT_TRUE(call.started());
    char word[5];
    ASSERT_EQ(read(call.outputFd(), word, sizeof word), static_cast<ssize_t>(sizeof word));
    EXPECT_EQ(std::string(word, sizeof word), "ready");
    ASSERT_EQ(write(go[1], "!", 1), 1);
    const ForkedEnd end = call.finish();
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(end.out, "");
    close(go[0]);
    close(go[1]);
}

}  // namespace
