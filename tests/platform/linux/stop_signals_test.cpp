// The stop handlers in a forked copy of the test for each case (a stop may end the process):
// every stopping signal, in a program that watches for a stop and in one that does not, runs
// each registered cleanup exactly once and gives the shell 128 + the signal; a removed cleanup
// never runs; an ignored SIGHUP stays ignored; a child forked before it set its own handlers
// neither cleans up for the program nor wakes it.
#include "forked_call.h"
#include "stop_signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A cleanup's trace: its byte written into the pipe that the test reads.
struct Mark {
    int fd;
    char byte;
};

std::atomic<int> cleanupsRun{0};

void writeMark(const void* what) {
    ++cleanupsRun;
    const Mark* mark = static_cast<const Mark*>(what);
    ssize_t n = write(mark->fd, &mark->byte, 1);
    (void)n;
}

// Statuses of a check that failed inside the forked program.
constexpr int kFlagWrong = 90, kCleanedTooEarly = 91, kStillRunning = 92;

struct Outcome {
    int shellStatus;      // as a shell reports it: 128 + the signal that ended the program
    std::string cleaned;  // the bytes of the cleanups that ran, in any order (sorted here)
};

// Runs `program(markFd)` in a forked copy and reports how it ended and what it cleaned up.
Outcome runProgram(const std::function<int(int markFd)>& program) {
    const ForkedEnd end = runForked(
        [&] {
            // Whatever the test's runner left ignored (nohup), the program starts as from a shell.
            for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, SIG_DFL);
            return program(STDOUT_FILENO);  // returned: the cleanups still registered run at exit
        },
        30);
    std::string cleaned = end.out;
    std::sort(cleaned.begin(), cleaned.end());
    return {end.ended ? end.shellStatus() : -1, cleaned};
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return fd >= 0 && poll(&p, 1, 0) == 1;
}

TEST(StopSignals, EachStopRunsBothCleanupsOnceAndEndsWithItsStatus) {
    struct Case {
        int sig;
        bool watches;
        int status;
    };
    const Case cases[] = {
        {SIGINT, false, 130}, {SIGTERM, false, 143}, {SIGHUP, false, 129},
        {SIGINT, true, 130},  {SIGTERM, true, 143},  {SIGHUP, true, 129},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.sig)) + (c.watches ? ", watched" : ", not watched"));
        const Outcome outcome = runProgram([&](int markFd) {
            // Two clients, registered in one order or the other, before and after the watch.
            static Mark first{markFd, 'a'}, second{markFd, 'b'};
            addStopCleanup(writeMark, c.sig == SIGTERM ? &second : &first);
            if (c.watches) watchStopFlag();
            addStopCleanup(writeMark, c.sig == SIGTERM ? &first : &second);
            catchStopSignals();  // a later client's call changes nothing
            raise(c.sig);
            if (!c.watches) return kStillRunning;
            // A watching program goes on: the flag is set, the pipe readable, nothing cleaned
            // up yet; a second stop changes none of it.
            raise(c.sig == SIGINT ? SIGTERM : SIGINT);
            if (stopSignal() != c.sig || !readable(stopFd())) return kFlagWrong;
            if (cleanupsRun != 0) return kCleanedTooEarly;
            return stopStatus();  // the cleanups run as it ends
        });
        EXPECT_EQ(outcome.shellStatus, c.status);
        EXPECT_EQ(outcome.cleaned, "ab");
    }
}

TEST(StopSignals, RemovedCleanupNeverRunsAndAnIgnoredHangUpStaysIgnored) {
    const Outcome outcome = runProgram([](int markFd) {
        std::signal(SIGHUP, SIG_IGN);  // as under nohup
        static Mark kept{markFd, 'a'}, removed{markFd, 'b'};
        addStopCleanup(writeMark, &kept);
        removeStopCleanup(addStopCleanup(writeMark, &removed));
        raise(SIGHUP);
        if (stopSignal() != 0 || readable(stopFd())) return kFlagWrong;
        raise(SIGTERM);
        return kStillRunning;
    });
    EXPECT_EQ(outcome.shellStatus, 143);
    EXPECT_EQ(outcome.cleaned, "a");
}

TEST(StopSignals, ChildForkedBeforeItsOwnHandlersNeitherCleansUpNorWakesTheProgram) {
    const Outcome outcome = runProgram([](int markFd) {
        static Mark mark{markFd, 'a'};
        addStopCleanup(writeMark, &mark);
        const pid_t child = fork();
        if (child == 0) {
            raise(SIGINT);
            _exit(kStillRunning);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGINT) return kStillRunning;
        if (stopSignal() != 0 || readable(stopFd())) return kFlagWrong;
        return 0;  // the cleanup runs once, at exit
    });
    EXPECT_EQ(outcome.shellStatus, 0);
    EXPECT_EQ(outcome.cleaned, "a");
}

}  // namespace
