// ChildProcess: what the started program gets (descriptors, folder, environment, signals) and
// how its end is seen, with /bin/sh as the program.
#include "child_process.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ShellRun {
    int status = -1;
    std::string output;  // standard output and error together
    std::string error;   // why it did not start
};

// Runs `script` with /bin/sh under `setup`, its output (unless the setup names 1 and 2) to a
// scratch file.
ShellRun runShell(const std::string& script, ChildProcess::Setup setup = {}) {
    ScratchDir scratch;
    FileDescriptor out = FileDescriptor::forWriting(scratch.path("out"));
    setup.descriptors.emplace(1, out.get());
    setup.descriptors.emplace(2, out.get());
    ChildProcess child({"sh", "-c", script}, setup);
    ShellRun run;
    run.error = child.error();
    EXPECT_TRUE(child.wait(20));
    run.status = child.status();
    std::vector<uint8_t> bytes = readBytes(scratch.path("out"));
    run.output.assign(bytes.begin(), bytes.end());
    return run;
}

TEST(ChildProcess, GivesTheProgramItsFolderEnvironmentAndArgumentsAndReportsItsStatus) {
    ScratchDir dir;
    setenv("CHILD_PROCESS_TEST_KEPT", "kept", 1);
    setenv("CHILD_PROCESS_TEST_GONE", "gone", 1);
    ChildProcess::Setup setup;
    setup.workDir = dir.dir();
    setup.setEnv = {{"CHILD_PROCESS_TEST_NEW", "a value with spaces"}};
    setup.unsetEnv = {"CHILD_PROCESS_TEST_GONE"};
    ShellRun run = runShell(
        "echo \"$PWD|$CHILD_PROCESS_TEST_KEPT|${CHILD_PROCESS_TEST_GONE-unset}|$CHILD_PROCESS_TEST_NEW\"; exit 7",
        setup);
    EXPECT_EQ(run.output, dir.dir() + "|kept|unset|a value with spaces\n");
    EXPECT_EQ(run.status, 7);

    // A relative program path is the caller's, not the child's folder's.
    ScratchDir programs;
    const std::string script = "#!/bin/sh\nexit 5\n";
    ASSERT_TRUE(writeBytes(programs.path("script"), std::vector<uint8_t>(script.begin(), script.end())));
    chmod(programs.path("script").c_str(), 0755);
    WorkingDir here(programs.dir());
    ChildProcess child({"./script"}, setup);
    EXPECT_TRUE(child.started()) << child.error();
    EXPECT_TRUE(child.wait(20));
    EXPECT_EQ(child.status(), 5);
}

// Descriptors given under other numbers, even each other's, arrive as asked; nothing else does.
TEST(ChildProcess, PlacesTheGivenDescriptorsAndNoOthers) {
    ScratchDir dir;
    const std::string a = dir.path("a"), b = dir.path("b");
    FileDescriptor fa = FileDescriptor::forWriting(a), fb = FileDescriptor::forWriting(b);
    // Swapped: the child's number of each is the other's number in this process.
    ChildProcess::Setup setup;
    setup.descriptors = {{fa.get(), fb.get()}, {fb.get(), fa.get()}};
    const int leaked = open("/dev/null", O_RDONLY);  // not close-on-exec, not given
    ASSERT_GE(leaked, 0);
    const std::string script = "echo to-a >&" + std::to_string(fb.get()) + "; echo to-b >&" +
                               std::to_string(fa.get()) + "; test -e /proc/self/fd/" +
                               std::to_string(leaked) + " && echo leaked; read line; echo \"[$line]\"";
    ShellRun run = runShell(script, setup);
    close(leaked);
    EXPECT_EQ(run.output, "[]\n");  // standard input is /dev/null, no other descriptor came along
    std::vector<uint8_t> inA = readBytes(a), inB = readBytes(b);
    EXPECT_EQ(std::string(inA.begin(), inA.end()), "to-a\n");
    EXPECT_EQ(std::string(inB.begin(), inB.end()), "to-b\n");
}

TEST(ChildProcess, SaysWhyAProgramCouldNotStart) {
    struct Case {
        std::vector<std::string> argv;
        std::string workDir;
        std::string error;
    };
    const Case cases[] = {
        {{"no-such-program-anywhere"}, "", "no-such-program-anywhere not found on PATH"},
        {{}, "", "no program not found on PATH"},
        {{"/no/such/program"}, "", "/no/such/program not found on PATH"},
        {{"sh", "-c", "true"}, "/no/such/folder", "cannot enter /no/such/folder: No such file or directory"},
    };
    for (const Case& c : cases) {
        ChildProcess::Setup setup;
        setup.workDir = c.workDir;
        ChildProcess child(c.argv, setup);
        EXPECT_FALSE(child.started()) << c.error;
        EXPECT_FALSE(child.running()) << c.error;
        EXPECT_EQ(child.error(), c.error);
        EXPECT_TRUE(child.wait(0));
    }
}

// Signals the caller ignores or blocks start with their default action in the child, and an
// end by signal reads as minus the signal.
TEST(ChildProcess, StartsWithDefaultSignalsAndReportsAnEndBySignal) {
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGTERM, &ignore, &previous);
    ShellRun run = runShell("kill -TERM $$; echo survived");
    sigaction(SIGTERM, &previous, nullptr);
    EXPECT_EQ(run.status, -SIGTERM);
    EXPECT_EQ(run.output, "");
}

// stop() asks, then forces a program that does not listen.
TEST(ChildProcess, StopEndsAProgramThatIgnoresTheAsking) {
    int ready[2];
    ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
    FileDescriptor readyIn(ready[0]), readyOut(ready[1]);
    ChildProcess::Setup setup;
    setup.descriptors = {{1, readyOut.get()}};
    ChildProcess stubborn({"sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}, setup);
    ASSERT_TRUE(stubborn.started());
    readyOut.reset();
    char c = 0;
    ASSERT_EQ(read(readyIn.get(), &c, 1), 1);  // the trap is set
    stubborn.stop(SIGTERM, 0.5);
    EXPECT_FALSE(stubborn.running());
    EXPECT_EQ(stubborn.status(), -SIGKILL);

    ChildProcess polite({"sleep", "30"});
    polite.stop(SIGTERM, 20);
    EXPECT_EQ(polite.status(), -SIGTERM);
}

}  // namespace
