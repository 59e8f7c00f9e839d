// Anti-aliasing and the window instead of the mode switch, as the installed command's --aa and
// --window ask for them (DEMO_AA=1, DEMO_WINDOW=1): the demo's window (its clock held by
// held_frame_demo) shows the knot's silhouette with values between black and the knot, both
// where the display was switched (a private Xvfb of 800x600: an 800x600 multisampled frame) and
// on a 1920x1080 Wayland desktop (weston: the 1440x1080 frame); and the windowed demo leaves an
// Xorg desktop's mode as it was.
#include "demo_process.h"
#include "edge_smoothness.h"
#include "steady_picture.h"
#include "weston_server.h"
#include "xorg_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace {

// The window "Demo" of held_frame_demo at scene time 5 s (the intro's knot on black space),
// on the display `env` names or a private 800x600 Xvfb; empty after a failure.
std::vector<uint8_t> heldFrame(std::map<std::string, std::string> env, int* width, int* height) {
    env["SDL_AUDIODRIVER"] = "dummy";
    DemoProcess demo(HELD_FRAME_DEMO, buildDir() + "/data", env, {"5"});
    WindowInfo window;
    if (!demo.started() || !demo.findWindow("Demo", 20.0, &window)) {
        ADD_FAILURE() << "no window: " << demo.err();
        return {};
    }
    std::vector<uint8_t> shot = steadyPicture(demo, window.id, width, height);
    demo.signal(SIGTERM);
    demo.waitExit(10.0);
    return shot;
}

TEST(Multisampling, TheKnotsSilhouetteHasValuesBetweenBlackAndTheKnot) {
    WestonServer weston(1920, 1080);
    ASSERT_TRUE(weston.ok()) << weston.log();
    struct Case {
        const char* name;
        std::map<std::string, std::string> display;
        int x0, x1;  // the knot's columns
    };
    const Case cases[] = {
        {"the display switched: an 800x600 frame", {}, 200, 600},
        {"a 1920x1080 Wayland desktop: the 1440x1080 frame", {{"DISPLAY", weston.display()}}, 600, 1320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0, aaW = 0, aaH = 0;
        const std::vector<uint8_t> sharp = heldFrame(c.display, &w, &h);
        std::map<std::string, std::string> aaEnv = c.display;
        aaEnv["DEMO_AA"] = "1";
        const std::vector<uint8_t> smooth = heldFrame(aaEnv, &aaW, &aaH);
        ASSERT_FALSE(sharp.empty());
        ASSERT_EQ(aaW, w);
        ASSERT_EQ(aaH, h);
        ASSERT_EQ(smooth.size(), sharp.size());
        const Silhouette edge = silhouetteOf(sharp.data(), smooth.data(), w, h, static_cast<size_t>(w) * 3, 3, c.x0, c.x1);
        std::cout << c.name << ": silhouette " << edge.pixels << " pixels; between black and the knot: without "
                  << edge.sharpBetween << ", multisampled " << edge.otherBetween << "\n";
        ASSERT_GT(edge.pixels, 1000);
        EXPECT_GT(edge.otherBetween, edge.sharpBetween * 115 / 100);
    }
}

TEST(WindowedDemo, LeavesTheDesktopsModeAsItWas) {
    XorgServer server(xorgDummyConfig());
    ASSERT_TRUE(server.ok()) << server.log();
    ASSERT_EQ(server.mode(), "1280x1024");
    DemoProcess demo(buildDir() + "/demo", buildDir() + "/data",
                     {{"DISPLAY", server.display()}, {"DEMO_WINDOW", "1"}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_TRUE(demo.started());
    WindowInfo window;
    ASSERT_TRUE(demo.findWindow("Demo", 20.0, &window)) << demo.err();
    usleep(2000000);
    EXPECT_EQ(server.mode(), "1280x1024");
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
    demo.signal(SIGTERM);
    ASSERT_TRUE(demo.waitExit(10.0));
    EXPECT_EQ(demo.status(), 0) << demo.err();
    EXPECT_EQ(server.mode(), "1280x1024");
}

}  // namespace
