// The built demo run for real under its own X server, as a viewer would see it: the window,
// the whole timeline (on a real X server that switches modes, and beside it without any
// display), Escape (tapped, held, or held from the start), a close from outside, SIGTERM and
// SIGHUP.
#include "demo_process.h"
#include "monotonic_clock.h"
#include "xorg_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

using Demo = RecordedDemo;

// Standard error without SDL's own notes that its disk recorder is in use.
std::string withoutRecorderNotes(const std::string& err) {
    std::string kept, line;
    for (char c : err) {
        line += c;
        if (c != '\n') continue;
        if (line.rfind("CRITICAL: ", 0) != 0) kept += line;
        line.clear();
    }
    return kept + line;
}

// The edges of an RGB picture on which some pixel is brighter than black (R + G + B over 30).
std::string litEdges(const std::vector<uint8_t>& rgb, int width, int height) {
    auto lit = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const size_t i = (static_cast<size_t>(y) * width + x) * 3;
                if (i + 2 < rgb.size() && rgb[i] + rgb[i + 1] + rgb[i + 2] > 30) return true;
            }
        return false;
    };
    std::string edges;
    if (lit(0, 0, width, 1)) edges += " top";
    if (lit(0, height - 1, width, height)) edges += " bottom";
    if (lit(0, 0, 1, height)) edges += " left";
    if (lit(width - 1, 0, width, height)) edges += " right";
    return edges.empty() ? edges : edges.substr(1);
}

// The one whole run of the timeline, watched from every side at once, since it lasts 90 s: on
// a private Xorg with the dummy driver (desktop 1280x1024) the demo switches to 800x600, fills
// its fullscreen window with both scenes, plays the music, ends by itself after 90 s with
// nothing on stderr, and the desktop and nothing else is left within a second; beside it, a
// run with no display at all (it draws nothing and barely uses a processor) reports the
// missing window and still plays the whole timeline to a clean end.
TEST(DemoEndToEnd, ShowsBothScenesAndEndsByItselfAfterNinetySeconds) {
    XorgServer server(xorgDummyConfig());
    ASSERT_TRUE(server.ok()) << server.log();
    ASSERT_EQ(server.mode(), "1280x1024");
    Demo demo(std::map<std::string, std::string>{{"DISPLAY", server.display()}});
    ASSERT_TRUE(demo.process.started());
    Demo withoutDisplay(std::map<std::string, std::string>{{"DEMO_STATS", "1"}}, "");
    ASSERT_TRUE(withoutDisplay.process.started());

    WindowInfo w;
    ASSERT_TRUE(demo.process.findWindow("Demo", 20.0, &w)) << demo.process.err();
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    double shown = demo.process.secondsSinceStart();
    EXPECT_GE(server.waitForMode("800x600", 5.0), 0.0) << server.mode();
    const std::string program = buildDir() + "/demo";
    EXPECT_EQ(processesOn(program, server.display()), 2) << "the demo and its watcher";

    int sw = 0, sh = 0;
    while (demo.process.secondsSinceStart() < shown + 10.0) usleep(50000);
    EXPECT_EQ(server.mode(), "800x600");
    std::vector<uint8_t> intro = demo.process.screenshot(&sw, &sh);
    std::vector<uint8_t> main = demo.process.brightestScreenshot(shown + 45.0, 6, &sw, &sh);
    ASSERT_EQ(sw, 800);
    ASSERT_EQ(sh, 600);
    expectIntroThenMainScene(intro, main);
    // The display switched to the picture's own size: drawn straight into the window, the main
    // scene's room reaches each of its four edges.
    EXPECT_EQ(litEdges(main, 800, 600), "top bottom left right");

    // The two runs end at about the same time: each is seen ending within moments, so that
    // each run's time is its own.
    for (const double deadline = monotonicSeconds() + 100.0;
         !demo.process.waitExit(0.01) && monotonicSeconds() < deadline;)
        withoutDisplay.process.waitExit(0.0);
    ASSERT_TRUE(demo.process.waitExit(0.0));
    // The timeline starts once the assets have loaded, after the window appeared, and lasts
    // 90 s; loading and shutdown together take well under a second, two on a busy machine.
    const double afterWindow = demo.process.runSeconds() - shown;
    EXPECT_GE(afterWindow, 90.0 - 1.0);
    EXPECT_LE(afterWindow, 90.0 + 2.0);
    EXPECT_EQ(demo.process.status(), 0);
    EXPECT_EQ(withoutRecorderNotes(demo.process.err()), "");
    // The desktop is back within a second, and the watcher has gone with the demo.
    EXPECT_GE(server.waitForMode("1280x1024", 1.0), 0.0) << "still " << server.mode();
    EXPECT_TRUE(noneLeft(program, server.display(), 1.0));
    // The music was heard: the recorded output holds sound.
    EXPECT_GT(demo.audioBytes(), 44100L * 4 * 60);

    // Without a display: the window's failure message, the whole timeline, the music.
    ASSERT_TRUE(withoutDisplay.process.waitExit(30.0)) << withoutDisplay.process.err();
    const std::string err = withoutDisplay.process.err();
    EXPECT_EQ(withoutDisplay.process.status(), 0) << err;
    EXPECT_TRUE(err.find("GLWindow::GLWindow: Unable to switch to fullscreen\n") != std::string::npos ||
                err.find("Error: Unable to get displaysettings\n") != std::string::npos)
        << err;
    // Loading and shutdown take well under a second; the timeline itself lasts 90 s.
    EXPECT_GE(withoutDisplay.process.runSeconds(), 90.0 - 1.0);
    EXPECT_LE(withoutDisplay.process.runSeconds(), 90.0 + 15.0);
    EXPECT_NE(withoutDisplay.process.out().find("frames: intro "), std::string::npos)
        << withoutDisplay.process.out();
    EXPECT_GT(withoutDisplay.audioBytes(), 44100L * 4 * 60);
}

enum class Ending { EscapeTap, EscapeHeld, CloseFromOutside, Terminate, HangUp };

std::string endingName(const ::testing::TestParamInfo<Ending>& info) {
    switch (info.param) {
        case Ending::EscapeTap: return "EscapeTap";
        case Ending::EscapeHeld: return "EscapeHeld";
        case Ending::CloseFromOutside: return "CloseFromOutside";
        case Ending::HangUp: return "HangUp";
        default: return "Terminate";
    }
}

class DemoEndsEarly : public ::testing::TestWithParam<Ending> {};

TEST_P(DemoEndsEarly, PromptlyAndCleanly) {
    Demo demo(std::map<std::string, std::string>{{"DEMO_STATS", "1"}});
    ASSERT_TRUE(demo.process.started());
    WindowInfo w;
    ASSERT_TRUE(demo.process.findWindow("Demo", 20.0, &w)) << demo.process.err();
    double shown = demo.process.secondsSinceStart();
    while (demo.process.secondsSinceStart() < shown + 2.0) usleep(20000);

    double asked = monotonicSeconds();
    switch (GetParam()) {
        case Ending::EscapeTap: demo.process.key("Escape", true, true); break;
        case Ending::EscapeHeld: demo.process.key("Escape", true, false); break;
        case Ending::CloseFromOutside: demo.process.closeWindow(w.id); break;
        case Ending::Terminate: demo.process.signal(SIGTERM); break;
        case Ending::HangUp: demo.process.signal(SIGHUP); break;  // its terminal closed
    }
    ASSERT_TRUE(demo.process.waitExit(10.0));
    if (GetParam() == Ending::EscapeHeld) demo.process.key("Escape", false, true);
    // Measured from the request to the process's end: one frame and the shutdown take well
    // under half a second; a test machine shared by several builds at once (1.6 s seen at a
    // load of 20 on two cores) gets six times that.
    EXPECT_LT(monotonicSeconds() - asked, 3.0);
    EXPECT_EQ(demo.process.status(), 0);
    EXPECT_EQ(withoutRecorderNotes(demo.process.err()), "");
    EXPECT_NE(demo.process.out().find("frames: intro "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ways, DemoEndsEarly,
                         ::testing::Values(Ending::EscapeTap, Ending::EscapeHeld,
                                           Ending::CloseFromOutside, Ending::Terminate,
                                           Ending::HangUp),
                         endingName);

TEST(DemoEndToEnd, EscapeHeldDuringStartUpDrawsNoFrame) {
    // The key goes down while the program is still starting and stays down while it loads.
    Demo demo(std::map<std::string, std::string>{{"DEMO_STATS", "1"}});
    ASSERT_TRUE(demo.process.started());
    demo.process.key("Escape", true, false);
    ASSERT_TRUE(demo.process.waitExit(30.0));
    demo.process.key("Escape", false, true);
    EXPECT_EQ(demo.process.status(), 0);
    EXPECT_NE(demo.process.out().find("frames: intro 0, main 0"), std::string::npos)
        << demo.process.out();
}

TEST(DemoEndToEnd, LosingTheDisplayEndsTheDemoInsteadOfHanging) {
    Demo demo;
    ASSERT_TRUE(demo.process.started());
    WindowInfo w;
    ASSERT_TRUE(demo.process.findWindow("Demo", 20.0, &w)) << demo.process.err();
    demo.process.stopDisplay();
    ASSERT_TRUE(demo.process.waitExit(10.0)) << "still running without its display";
    EXPECT_NE(demo.process.status(), 0);
    EXPECT_NE(demo.process.err().find("Demo: lost the connection to the X display"), std::string::npos)
        << demo.process.err();
}

}  // namespace
