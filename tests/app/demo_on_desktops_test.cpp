// The demo on two more desktops, watched as a viewer sees them. GNOME's compositor, mutter
// (headless, one virtual monitor, the demo under its XWayland), looked at through mutter's own
// screen cast: the monitor after mutter has placed and scaled the window. A real X server (Xorg
// with the dummy driver, desktop 1280x1024) under a window manager, xfwm4 or openbox: the
// fullscreen window neither decorated nor moved, the real switch to 800x600, the picture filling
// the screen. On each, both scenes in the whole 4:3 picture, centred between black bars where
// the screen has another shape, the run ending on Escape (or on mutter once by itself, after
// its 90 s), and the desktop's mode after it; on mutter also the picture drawn at the monitor's
// own resolution.
#include "demo_process.h"
#include "mutter_server.h"
#include "screen_picture.h"
#include "window_manager.h"
#include "xorg_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// One look at the screen as RGB, top row first.
struct Look {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
};
using Camera = std::function<Look()>;

// Waits up to `seconds` for the first frame to show (anything brighter than black); the seconds
// since the demo's start at which it did, or -1.
double firstFrame(DemoProcess& demo, const Camera& camera, double seconds) {
    while (demo.secondsSinceStart() < seconds) {
        const Look look = camera();
        if (look.width > 0 && litShare(look.rgb, look.width, 0, 0, look.width, look.height) > 0.0)
            return demo.secondsSinceStart();
        usleep(50000);
    }
    return -1;
}

// The brightest of six looks 0.2 s apart from `from` seconds after the demo's start: the main
// scene's backdrop pulses once a second and is black half of the time.
Look brightestLook(DemoProcess& demo, const Camera& camera, double from) {
    Look best;
    double bestLit = -1.0;
    for (int i = 0; i < 6; ++i) {
        while (demo.secondsSinceStart() < from + 0.2 * i) usleep(20000);
        Look look = camera();
        const double lit = litShare(look.rgb, look.width, 0, 0, look.width, look.height);
        if (lit > bestLit) {
            bestLit = lit;
            best = std::move(look);
        }
    }
    return best;
}

enum class Ending { Escape, ByItself };

// Watches the run on a screen of `width` × `height` where the picture belongs at `picture`: the
// intro inside it, the main scene's room filling exactly it, both scenes told apart as at
// 800x600. Then the run ends cleanly: at once on Escape, or by itself 90 s after its first frame.
void expectWholePictureThenTheEnd(DemoProcess& demo, const Camera& camera, int width, int height,
                                  const Viewport& picture, Ending ending) {
    const double shown = firstFrame(demo, camera, 30.0);
    ASSERT_GE(shown, 0.0) << "nothing shown\n" << demo.err();

    while (demo.secondsSinceStart() < shown + 5.0) usleep(50000);
    const Look intro = camera();
    ASSERT_EQ(intro.width, width);
    ASSERT_EQ(intro.height, height);
    const Viewport introLit = litExtent(intro.rgb, width, height);
    std::cout << "intro's lit part: " << describePlacement(introLit, width, height) << "\n";
    EXPECT_GE(introLit.x, picture.x);
    EXPECT_GE(introLit.y, picture.y);
    EXPECT_LE(introLit.x + introLit.width, picture.x + picture.width);
    EXPECT_LE(introLit.y + introLit.height, picture.y + picture.height);

    const Look main = brightestLook(demo, camera, shown + 35.0);
    ASSERT_EQ(main.width, width);
    const Viewport mainLit = litExtent(main.rgb, width, height);
    std::cout << "main scene's picture: " << describePlacement(mainLit, width, height) << "\n";
    EXPECT_EQ(describePlacement(mainLit, width, height), describePlacement(picture, width, height));
    expectIntroThenMainScene(resampled(intro.rgb, width, picture, 800, 600), resampled(main.rgb, width, picture, 800, 600));

    if (ending == Ending::Escape) {
        demo.key("Escape", true, true);
        ASSERT_TRUE(demo.waitExit(3.0)) << "Escape did not end the run";
    } else {
        // The timeline lasts 90 s from about the first frame; shutdown takes well under a second.
        ASSERT_TRUE(demo.waitExit(shown + 95.0 - demo.secondsSinceStart())) << "still running";
        EXPECT_GE(demo.runSeconds() - shown, 90.0 - 1.0);
        EXPECT_LE(demo.runSeconds() - shown, 90.0 + 2.0);
    }
    EXPECT_EQ(demo.status(), 0) << demo.err();
}

struct MonitorCase {
    const char* name;
    int width, height;
    Viewport picture;
    Ending ending;
};

void PrintTo(const MonitorCase& c, std::ostream* os) { *os << c.name; }

const MonitorCase kMonitors[] = {
    {"Monitor1920x1080EndedOnEscape", 1920, 1080, {240, 0, 1440, 1080}, Ending::Escape},
    {"Monitor1280x1024EndingByItself", 1280, 1024, {0, 32, 1280, 960}, Ending::ByItself},
};

class DemoOnMutter : public ::testing::TestWithParam<MonitorCase> {};

TEST_P(DemoOnMutter, ShowsTheWholePictureAt4To3AndEnds) {
    const MonitorCase& c = GetParam();
    MutterServer mutter(c.width, c.height);
    ASSERT_TRUE(mutter.ok()) << mutter.log();
    const std::string monitor = std::to_string(c.width) + "x" + std::to_string(c.height);
    ASSERT_EQ(screenMode(mutter.display()), monitor);
    std::map<std::string, std::string> env = mutter.xEnvironment();
    env["SDL_AUDIODRIVER"] = "dummy";
    DemoProcess demo(buildDir() + "/demo", buildDir() + "/data", env);
    ASSERT_TRUE(demo.started());
    WindowInfo w;
    ASSERT_TRUE(demo.findWindow("Demo", 20.0, &w)) << demo.err();
    std::cout << "the demo's X window: " << w.width << "x" << w.height << " at " << w.x << "," << w.y
              << "; XWayland's mode: " << screenMode(mutter.display()) << "\n";
    const Camera camera = [&mutter] {
        Look look;
        look.rgb = mutter.screenshot(&look.width, &look.height);
        return look;
    };
    expectWholePictureThenTheEnd(demo, camera, c.width, c.height, c.picture, c.ending);
    // XWayland's emulated mode, if the demo asked for one, goes with the window.
    EXPECT_EQ(screenMode(mutter.display()), monitor);
    if (HasFailure()) std::cout << mutter.log();
}

// Sharp at the monitor's own resolution: the 1440x1080 area between the bars of a 1920x1080
// monitor is the frame that demo-frames draws at that size, not an 800x600 frame scaled up.
// Each scene's frame is held still by held_frame_demo, which opens its window as the demo does,
// so that the cast shows one known scene time.
TEST(DemoOnMutterSharpness, TheAreaBetweenTheBarsIsDemoFramesPictureAtItsOwnSize) {
    MutterServer mutter(1920, 1080);
    ASSERT_TRUE(mutter.ok()) << mutter.log();
    const Viewport area{240, 0, 1440, 1080};
    std::map<std::string, std::string> env = mutter.xEnvironment();
    env["SDL_AUDIODRIVER"] = "dummy";
    for (const char* time : {"5", "40"}) {  // the intro, the main scene
        SCOPED_TRACE(time);
        DemoProcess held(HELD_FRAME_DEMO, buildDir() + "/data", env, {time});
        ASSERT_TRUE(held.started());
        WindowInfo w;
        ASSERT_TRUE(held.findWindow("Demo", 20.0, &w)) << held.err();
        const std::vector<uint8_t> frame = demoFramesPicture(time, area.width, area.height);
        ASSERT_FALSE(frame.empty());
        // The held frame, once drawn and cast, stays: looked at until it shows (loading takes a
        // while on a busy machine, and the window is white before its first frame).
        int width = 0, height = 0;
        PictureDifference d{1.0, 255};
        double barsLit = 1.0;
        for (const double deadline = held.secondsSinceStart() + 30.0;
             (d.share >= 0.002 || barsLit > 0.0) && held.secondsSinceStart() < deadline; usleep(200000)) {
            const std::vector<uint8_t> shot = mutter.screenshot(&width, &height);
            if (width != 1920) continue;
            d = differenceAt(shot, width, area, frame);
            barsLit = std::max(litShare(shot, width, 0, 0, area.x, height),
                               litShare(shot, width, area.x + area.width, 0, width, height));
        }
        std::cout << "at " << time << " s: " << d.share * 100.0 << "% of the pixels more than 8 levels off, at most "
                  << d.largest << "; bars lit " << barsLit << "\n";
        // An 800x600 frame scaled up differs along every edge and texture (several percent).
        EXPECT_LT(d.share, 0.002);
        EXPECT_EQ(barsLit, 0.0);
        held.signal(SIGTERM);
        EXPECT_TRUE(held.waitExit(10.0));
    }
}

INSTANTIATE_TEST_SUITE_P(Monitors, DemoOnMutter, ::testing::ValuesIn(kMonitors),
                         [](const ::testing::TestParamInfo<MonitorCase>& info) {
                             return std::string(info.param.name);
                         });

class DemoUnderWindowManager : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoUnderWindowManager, SwitchesTo800x600ShowsTheWholePictureAndGivesTheDesktopBack) {
    XorgServer server(xorgDummyConfig());
    ASSERT_TRUE(server.ok()) << server.log();
    ASSERT_EQ(server.mode(), "1280x1024");
    WindowManager manager(GetParam(), server.display());
    ASSERT_TRUE(manager.ok()) << manager.log();
    DemoProcess demo(buildDir() + "/demo", buildDir() + "/data",
                     {{"DISPLAY", server.display()}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_TRUE(demo.started());
    WindowInfo w;
    ASSERT_TRUE(demo.findWindow("Demo", 20.0, &w)) << demo.err();
    EXPECT_GE(server.waitForMode("800x600", 5.0), 0.0) << server.mode();
    // Fullscreen: no frame or title bar, the whole screen.
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    EXPECT_EQ(w.x, 0);
    EXPECT_EQ(w.y, 0);
    const Camera camera = [&demo] {
        Look look;
        look.rgb = demo.screenshot(&look.width, &look.height);
        return look;
    };
    expectWholePictureThenTheEnd(demo, camera, 800, 600, {0, 0, 800, 600}, Ending::Escape);
    EXPECT_GE(server.waitForMode("1280x1024", 1.0), 0.0) << "still " << server.mode();
    if (HasFailure()) std::cout << manager.log();
}

INSTANTIATE_TEST_SUITE_P(Managers, DemoUnderWindowManager, ::testing::Values("xfwm4", "openbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
