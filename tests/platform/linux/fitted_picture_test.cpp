// The demo's picture in the window it is really given, as a viewer sees it: on a Wayland
// desktop (weston, the demo under XWayland or native) the fullscreen window has the desktop's
// 1280x1024 and the 800x600 picture fills it at 4:3, centred between black bars of 32 rows; a
// window that a window manager resizes during the run gets the whole picture at every size. On
// an X server that switched to 800x600 (Xorg with the dummy driver) it fills the window as
// ever: the demo's one whole run (DemoEndToEnd) checks that on its way. Measured from screenshots of both scenes: the intro, and the main scene, whose room
// reaches the picture's edges.
#include "demo_process.h"
#include "screen_picture.h"
#include "weston_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Waits up to `seconds` for the first frame to show (anything brighter than black); the
// seconds since the start at which it did, or -1.
double firstFrame(DemoProcess& demo, unsigned long window, double seconds) {
    while (demo.secondsSinceStart() < seconds) {
        int w = 0, h = 0;
        std::vector<uint8_t> shot = demo.screenshot(&w, &h, window);
        if (!shot.empty() && litShare(shot, w, 0, 0, w, h) > 0.0) return demo.secondsSinceStart();
        usleep(50000);
    }
    return -1;
}

// The main scene's brightest look (its room fills the picture) lies exactly at `where` in the
// screenshot of `width` × `height`, black around it.
void expectMainSceneAt(DemoProcess& demo, unsigned long window, double at, int width, int height,
                       const Viewport& where, std::vector<uint8_t>* shot = nullptr) {
    int w = 0, h = 0;
    std::vector<uint8_t> main = demo.brightestScreenshot(at, 6, &w, &h, window);
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    const Viewport lit = litExtent(main, w, h);
    std::cout << "main scene picture in " << w << "x" << h << ": " << describePlacement(lit, w, h) << "\n";
    EXPECT_EQ(describePlacement(lit, w, h), describePlacement(where, w, h));
    if (shot) *shot = std::move(main);
}

enum class Desktop { XWayland, NativeWayland };

struct Case {
    const char* name;
    Desktop desktop;
    int width, height;  // of the window (of the screen, for a native Wayland program)
    Viewport picture;   // where the picture lies in it
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"XWaylandOnWeston", Desktop::XWayland, 1280, 1024, {0, 32, 1280, 960}},
    {"NativeWaylandOnNestedWeston", Desktop::NativeWayland, 1280, 1024, {0, 32, 1280, 960}},
};

// The servers of one case and the demo running on them. A native Wayland program is looked at
// on the X server that the nested weston shows its output on; the others in their own window.
struct DemoOnDesktop {
    std::unique_ptr<XvfbServer> parent;
    std::unique_ptr<WestonServer> weston;
    std::unique_ptr<DemoProcess> demo;
    std::string failure;

    explicit DemoOnDesktop(Desktop desktop) {
        std::map<std::string, std::string> env{{"SDL_AUDIODRIVER", "dummy"}};
        switch (desktop) {
            case Desktop::XWayland:
                weston = std::make_unique<WestonServer>(1280, 1024);
                if (!weston->ok()) failure = weston->log();
                env["DISPLAY"] = weston->display();
                break;
            case Desktop::NativeWayland:
                parent = std::make_unique<XvfbServer>("1280x1024x24");
                weston = std::make_unique<WestonServer>(1280, 1024, parent->display());
                if (!weston->ok()) failure = weston->log();
                env = weston->waylandEnvironment();
                env["SDL_VIDEODRIVER"] = "wayland";
                env["DISPLAY"] = parent->display();
                break;
        }
        if (failure.empty())
            demo = std::make_unique<DemoProcess>(buildDir() + "/demo", buildDir() + "/data", env);
    }
};

class PictureInTheGivenWindow : public ::testing::TestWithParam<Case> {};

TEST_P(PictureInTheGivenWindow, IsWholeCentredAndAt4To3) {
    const Case& c = GetParam();
    DemoOnDesktop run(c.desktop);
    ASSERT_TRUE(run.failure.empty()) << run.failure;
    DemoProcess& demo = *run.demo;
    ASSERT_TRUE(demo.started());
    unsigned long window = 0;  // the whole screen
    if (c.desktop != Desktop::NativeWayland) {
        WindowInfo w;
        ASSERT_TRUE(demo.findWindow("Demo", 20.0, &w)) << demo.err();
        window = w.id;
    }
    const double shown = firstFrame(demo, window, 30.0);
    ASSERT_GE(shown, 0.0) << "nothing drawn\n" << demo.err();

    int w = 0, h = 0;
    while (demo.secondsSinceStart() < shown + 5.0) usleep(50000);
    std::vector<uint8_t> intro = demo.screenshot(&w, &h, window);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    const Viewport lit = litExtent(intro, w, h);
    std::cout << "intro's lit part: " << lit.width << "x" << lit.height << " at " << lit.x << ","
              << lit.y << "\n";
    EXPECT_GE(lit.x, c.picture.x);
    EXPECT_GE(lit.y, c.picture.y);
    EXPECT_LE(lit.x + lit.width, c.picture.x + c.picture.width);
    EXPECT_LE(lit.y + lit.height, c.picture.y + c.picture.height);

    std::vector<uint8_t> main;
    expectMainSceneAt(demo, window, shown + 35.0, c.width, c.height, c.picture, &main);
    // The picture at its own shape: the scenes as an 800x600 run shows them.
    expectIntroThenMainScene(resampled(intro, w, c.picture, 800, 600), resampled(main, w, c.picture, 800, 600));

    demo.signal(SIGTERM);
    ASSERT_TRUE(demo.waitExit(10.0));
    EXPECT_EQ(demo.status(), 0) << demo.err();
}

INSTANTIATE_TEST_SUITE_P(Desktops, PictureInTheGivenWindow, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Without a window manager on the private Xvfb, the test resizes the window as one would.
TEST(PictureInTheGivenWindow, FollowsTheWindowResizedDuringTheRun) {
    DemoProcess demo(buildDir() + "/demo", buildDir() + "/data", {{"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_TRUE(demo.started());
    WindowInfo w;
    ASSERT_TRUE(demo.findWindow("Demo", 20.0, &w)) << demo.err();
    const double shown = firstFrame(demo, w.id, 30.0);
    ASSERT_GE(shown, 0.0) << "nothing drawn\n" << demo.err();
    struct Size {
        int width, height;
        Viewport picture;
    };
    const Size sizes[] = {
        {800, 600, {0, 0, 800, 600}},   // as asked: drawn straight into the window
        {800, 500, {66, 0, 667, 500}},  // wider: bars left and right
        {640, 480, {0, 0, 640, 480}},   // 4:3 and smaller: the whole window, scaled down
        {800, 600, {0, 0, 800, 600}},   // as asked again
    };
    double at = shown + 35.0;
    for (const Size& s : sizes) {
        while (demo.secondsSinceStart() < at) usleep(50000);
        demo.resizeWindow(w.id, s.width, s.height);
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        expectMainSceneAt(demo, w.id, at + 0.5, s.width, s.height, s.picture);
        at = demo.secondsSinceStart() + 0.2;
    }
    demo.signal(SIGTERM);
    ASSERT_TRUE(demo.waitExit(10.0));
    EXPECT_EQ(demo.status(), 0) << demo.err();
}

}  // namespace
