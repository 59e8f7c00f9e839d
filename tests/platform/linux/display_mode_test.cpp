// The desktop's mode on a real X server (Xorg with the dummy driver, desktop 1280x1024): the
// demo shows its run at 800x600 and, however it ends (by the user, by any signal, killed
// outright; by itself in DemoEndToEnd's whole run), the desktop is back at 1280x1024 at once;
// a mode that someone else set meanwhile is left alone; the watcher that covers a killed demo
// leaves when the mode is back.
#include "demo_process.h"
#include "display_mode_guardian.h"
#include "monotonic_clock.h"
#include "xorg_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string demoProgram() { return buildDir() + "/demo"; }

const char* const kDesktop = "1280x1024";
const char* const kDemoMode = "800x600";
// The desktop comes back this soon after the demo's end, however it ended.
constexpr double kBackWithin = 1.0;

// An Xorg of its own with the demo running on it.
struct DemoOnXorg {
    XorgServer server;
    std::unique_ptr<DemoProcess> demo;
    explicit DemoOnXorg(const std::string& configFile = "xorg_dummy.conf")
        : server(xorgDummyConfig(configFile)) {
        if (server.ok())
            demo = std::make_unique<DemoProcess>(demoProgram(),
                                                 buildDir() + "/data",
                                                 std::map<std::string, std::string>{
                                                     {"DISPLAY", server.display()}});
    }
};

struct Ending {
    const char* name;
    int signal;      // sent to the demo; 0 for the other ways
    int status;      // the demo's exit status, -signal when a signal ended it
};

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

// Ways that are not a signal. The end of the timeline is not among them: the demo's one whole
// run (DemoEndToEnd) checks the desktop after it, so that the 90 s pass once.
constexpr int kEscape = -1, kClose = -2;

const Ending kEndings[] = {
    {"Escape", kEscape, 0},
    {"WindowClose", kClose, 0},
    {"Sigint", SIGINT, 0},
    {"Sigterm", SIGTERM, 0},
    {"Sighup", SIGHUP, 0},
    {"Sigsegv", SIGSEGV, -SIGSEGV},
    {"Sigkill", SIGKILL, -SIGKILL},
    {"Sigquit", SIGQUIT, -SIGQUIT},
    {"Sigusr1", SIGUSR1, -SIGUSR1},
    {"Sigpipe", SIGPIPE, -SIGPIPE},
};

class DesktopModeAfter : public ::testing::TestWithParam<Ending> {};

TEST_P(DesktopModeAfter, ComesBackWithinASecond) {
    const Ending& ending = GetParam();
    DemoOnXorg run;
    ASSERT_TRUE(run.server.ok()) << run.server.log();
    ASSERT_EQ(run.server.mode(), kDesktop);
    DemoProcess& demo = *run.demo;
    ASSERT_TRUE(demo.started());
    WindowInfo w;
    ASSERT_TRUE(demo.findWindow("Demo", 20.0, &w)) << demo.err();
    EXPECT_GE(run.server.waitForMode(kDemoMode, 5.0), 0.0) << run.server.mode();
    EXPECT_EQ(processesOn(demoProgram(), run.server.display()), 2) << "the demo and its watcher";
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    // Past the loading, into the frame loop.
    double shown = demo.secondsSinceStart();
    while (demo.secondsSinceStart() < shown + 2.0) usleep(20000);
    EXPECT_EQ(run.server.mode(), kDemoMode);

    double asked = monotonicSeconds();
    switch (ending.signal) {
        case kEscape: demo.key("Escape", true, true); break;
        case kClose: demo.closeWindow(w.id); break;
        default: demo.signal(ending.signal); break;
    }
    ASSERT_TRUE(demo.waitExit(10.0));
    double ended = monotonicSeconds();
    EXPECT_EQ(demo.status(), ending.status) << demo.err();
    double back = run.server.waitForMode(kDesktop, kBackWithin);
    EXPECT_GE(back, 0.0) << "still " << run.server.mode() << " " << kBackWithin
                         << " s after the end";
    if (ending.signal == SIGKILL && back >= 0.0) {
        // From the kill to the desktop's return: the demo's death, the watcher's wake-up,
        // its connection and the mode change.
        double now = monotonicSeconds();
        std::cout << "desktop back " << (now - asked) * 1000.0 << " ms after SIGKILL, "
                  << (now - ended) * 1000.0 << " ms after the demo was seen gone\n";
        RecordProperty("restored_after_sigkill_ms", std::to_string((now - asked) * 1000.0));
    }
    // Nor does the watcher stay once the desktop is back.
    EXPECT_TRUE(noneLeft(demoProgram(), run.server.display(), kBackWithin));
}

INSTANTIATE_TEST_SUITE_P(Ways, DesktopModeAfter, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.name);
                         });

TEST(DesktopMode, ThatTheUserSetDuringTheRunIsLeftAloneWhenTheDemoIsKilled) {
    DemoOnXorg run;
    ASSERT_TRUE(run.server.ok()) << run.server.log();
    DemoProcess& demo = *run.demo;
    WindowInfo w;
    ASSERT_TRUE(demo.findWindow("Demo", 20.0, &w)) << demo.err();
    ASSERT_GE(run.server.waitForMode(kDemoMode, 5.0), 0.0) << run.server.mode();
    ASSERT_TRUE(run.server.setMode("1024x768"));
    ASSERT_EQ(run.server.mode(), "1024x768");
    demo.signal(SIGKILL);
    ASSERT_TRUE(demo.waitExit(10.0));
    // Longer than the watcher takes to put back a mode of the demo's.
    usleep(static_cast<useconds_t>(kBackWithin * 1e6));
    EXPECT_EQ(run.server.mode(), "1024x768");
}

TEST(DesktopMode, WatcherLeavesAtOnceWhenTheProgramRestoredTheModeItself) {
    XorgServer server(xorgDummyConfig());
    ASSERT_TRUE(server.ok()) << server.log();
    pid_t watcher = -1;
    double gone = 0;
    {
        auto guardian = std::make_unique<DisplayModeGuardian>(server.display(), 800, 600);
        ASSERT_TRUE(guardian->active());
        watcher = guardian->watcherPid();
        EXPECT_EQ(kill(watcher, 0), 0);
        // The program switched, and then tells the watcher (by going) that it restored the
        // mode; the watcher takes its word and changes nothing.
        ASSERT_TRUE(server.setMode(kDemoMode));
        double start = monotonicSeconds();
        guardian.reset();  // waits for the watcher's exit, and stops it after a second
        gone = monotonicSeconds() - start;
    }
    EXPECT_NE(kill(watcher, 0), 0) << "the watcher is still there";
    EXPECT_LT(gone, 0.9) << "the watcher had to be stopped";
    EXPECT_EQ(server.mode(), kDemoMode);
}

// An 800x600 window cannot be made here: start-up goes on without a GL context.
TEST(DesktopMode, DisplayWithoutTheDemoModeShowsTheMessageAndRunsOn) {
    DemoOnXorg run("xorg_dummy_no_800x600.conf");
    ASSERT_TRUE(run.server.ok()) << run.server.log();
    DemoProcess& demo = *run.demo;
    ASSERT_TRUE(demo.started());
    // Through start-up and into the timeline, with nothing to show.
    EXPECT_FALSE(demo.waitExit(8.0)) << "ended early, status " << demo.status() << "\n"
                                     << demo.err();
    demo.signal(SIGTERM);
    ASSERT_TRUE(demo.waitExit(10.0));
    EXPECT_EQ(demo.status(), 0) << demo.err();
    EXPECT_NE(demo.err().find("GLWindow::GLWindow: Unable to switch to fullscreen\n"),
              std::string::npos)
        << demo.err();
    EXPECT_EQ(run.server.mode(), kDesktop);
}

}  // namespace
