// Drawing at the screen's own resolution: on a 1920x1080 Wayland desktop (weston, X programs
// under XWayland), where the display is not switched to 800x600, the demo's window and
// demo-player's fullscreen window show the 1440x1080 area between the bars drawn at that size,
// equal to demo-frames --size 1440x1080 at the same scene time, not an 800x600 frame scaled up.
#include "demo_process.h"
#include "picture_fit.h"
#include "screen_picture.h"
#include "steady_picture.h"
#include "weston_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
const Viewport kPicture{240, 0, 1440, 1080};  // the 4:3 area between the bars

struct Difference {
    double share = 0.0;  // of the pixels, those with a channel more than 8 levels off
    int largest = 0;     // the largest difference of a channel
    double barsLit = 0.0;
};

// Rows of the screen, from `top` to under `bottom`, that a comparison looks at.
struct Rows {
    int top = 0, bottom = kScreenHeight;
};

// How the picture area of a 1920x1080 screenshot differs from a 1440x1080 frame, and how much
// of the bars is lit, in `rows`.
Difference compare(const std::vector<uint8_t>& shot, const std::vector<uint8_t>& frame, Rows rows) {
    Difference d;
    long off = 0;
    for (int y = rows.top; y < rows.bottom; ++y)
        for (int x = 0; x < kPicture.width; ++x) {
            const uint8_t* s = &shot[((static_cast<size_t>(y) + kPicture.y) * kScreenWidth + x + kPicture.x) * 3];
            const uint8_t* f = &frame[(static_cast<size_t>(y) * kPicture.width + x) * 3];
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(s[c] - f[c]));
            off += most > 8;
            d.largest = std::max(d.largest, most);
        }
    d.share = static_cast<double>(off) / (static_cast<double>(kPicture.width) * (rows.bottom - rows.top));
    d.barsLit = std::max(litShare(shot, kScreenWidth, 0, rows.top, kPicture.x, rows.bottom),
                         litShare(shot, kScreenWidth, kPicture.x + kPicture.width, rows.top, kScreenWidth, rows.bottom));
    return d;
}

void expectSameAsDemoFrames(const std::vector<uint8_t>& shot, int width, int height, const std::string& time,
                            Rows rows = Rows{}) {
    ASSERT_EQ(width, kScreenWidth);
    ASSERT_EQ(height, kScreenHeight);
    const std::vector<uint8_t> frame = demoFramesPicture(time, kPicture.width, kPicture.height);
    ASSERT_FALSE(frame.empty());
    const Difference d = compare(shot, frame, rows);
    std::cout << "at " << time << " s: " << d.share * 100.0 << "% of the pixels more than 8 levels off, at most "
              << d.largest << "; bars lit " << d.barsLit << "\n";
    // An 800x600 frame scaled up differs along every edge and texture (several percent).
    EXPECT_LT(d.share, 0.002) << "at " << time << " s";
    EXPECT_EQ(d.barsLit, 0.0);
}

class NativeResolution : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(weston.ok()) << weston.log(); }
    WestonServer weston{kScreenWidth, kScreenHeight};
};

TEST_F(NativeResolution, TheDemosWindowShowsDemoFramesPictureAtTheAreasSize) {
    for (const char* time : {"5", "40"}) {  // the intro, the main scene
        SCOPED_TRACE(time);
        DemoProcess demo(HELD_FRAME_DEMO, buildDir() + "/data",
                         {{"DISPLAY", weston.display()}, {"SDL_AUDIODRIVER", "dummy"}}, {time});
        ASSERT_TRUE(demo.started());
        WindowInfo window;
        ASSERT_TRUE(demo.findWindow("Demo", 20.0, &window)) << demo.err();
        int width = 0, height = 0;
        const std::vector<uint8_t> shot = steadyPicture(demo, window.id, &width, &height, 30.0, kScreenWidth,
                                                        kScreenHeight);
        expectSameAsDemoFrames(shot, width, height, time);
        demo.signal(SIGTERM);
        EXPECT_TRUE(demo.waitExit(10.0));
    }
}

// The time of the player's last "--report" line ("time T frame N playing"), as printed.
std::string lastReportedTime(const DemoProcess& player) {
    std::istringstream lines(player.out());
    std::string line, time;
    while (std::getline(lines, line)) {
        char t[32] = "";
        if (std::sscanf(line.c_str(), "time %31s frame", t) == 1) time = t;
    }
    return time;
}

TEST_F(NativeResolution, ThePlayersFullscreenWindowShowsDemoFramesPictureAtTheAreasSize) {
    DemoProcess player(buildDir() + "/demo-player", buildDir() + "/data",
                       {{"DISPLAY", weston.display()}, {"SDL_AUDIODRIVER", "dummy"}},
                       {"--fullscreen", "--at", "40", "--report"});
    ASSERT_TRUE(player.started());
    WindowInfo window;
    ASSERT_TRUE(player.findWindow("demo-player", 20.0, &window)) << player.err();
    for (int waited = 0; waited < 200 && lastReportedTime(player).empty(); ++waited) usleep(100000);
    usleep(1500000);
    int width = 0, height = 0;
    // The window is made at its first size and then made fullscreen.
    for (int waited = 0; waited < 100 && (width != kScreenWidth || height != kScreenHeight); ++waited) {
        player.screenshot(&width, &height, window.id);
        usleep(200000);
    }
    // Held still, the frame on show is the last one reported.
    player.signal(SIGSTOP);
    usleep(500000);
    std::vector<uint8_t> shot = player.screenshot(&width, &height, window.id);
    const std::string time = lastReportedTime(player);
    player.signal(SIGCONT);
    ASSERT_FALSE(time.empty()) << player.out() << player.err();
    // The overlay's lines of text at the top and its time bar at the bottom left out.
    expectSameAsDemoFrames(shot, width, height, time, Rows{100, kScreenHeight - 20});
    player.signal(SIGTERM);
    EXPECT_TRUE(player.waitExit(10.0));
}

}  // namespace
