// The demo on the Wayland desktops people run, sway (wlroots) and KDE's kwin, each private,
// headless and started for one test, the demo running under XWayland as on a user's desktop, at
// 1920 × 1080 and 1280 × 1024. Seen through the compositor's own screenshots (what the desktop
// really shows): the whole 4:3 picture, centred between black bars, in both scenes; the main
// scene's picture is the frame demo-frames draws for that moment at the picture's size, and as
// sharp (drawn at that size, not scaled up from 800 × 600); the demo ends by itself or on
// Escape, and the desktop's output keeps its mode. The demo's window, read through XWayland,
// tells when to look; the compositor's screenshot is taken with the demo held still.
#include "demo_process.h"
#include "kwin_server.h"
#include "screen_picture.h"
#include "png_bind.h"
#include "sway_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

enum class Ending { Escape, ByItself };

struct Case {
    const char* name;
    std::unique_ptr<WaylandDesktop> (*start)(int width, int height);
    int width, height;  // the desktop's output
    Viewport picture;   // where the demo's picture lies on it
    Ending ending;
};

template <class Desktop>
std::unique_ptr<WaylandDesktop> startDesktop(int width, int height) {
    return std::make_unique<Desktop>(width, height);
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Each desktop ends the demo each way once; the run that ends by itself lasts the whole 90 s.
const Case kCases[] = {
    {"Sway1920x1080", startDesktop<SwayServer>, 1920, 1080, {240, 0, 1440, 1080}, Ending::Escape},
    {"Sway1280x1024", startDesktop<SwayServer>, 1280, 1024, {0, 32, 1280, 960}, Ending::ByItself},
    {"KWin1920x1080", startDesktop<KWinServer>, 1920, 1080, {240, 0, 1440, 1080}, Ending::ByItself},
    {"KWin1280x1024", startDesktop<KWinServer>, 1280, 1024, {0, 32, 1280, 960}, Ending::Escape},
};

std::string modeName(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// A screenshot of the desktop's output taken while the demo was held still (SIGSTOP), so that
// it shows the last frame the demo drew before `at`, in seconds since the demo's start.
struct Shot {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    double at = 0;
};

Shot stillShot(WaylandDesktop& desktop, DemoProcess& demo) {
    Shot shot;
    demo.signal(SIGSTOP);
    shot.at = demo.secondsSinceStart();
    shot.rgb = desktop.screenshot(&shot.width, &shot.height);
    demo.signal(SIGCONT);
    return shot;
}

// A look at the demo's window through XWayland (far quicker than a compositor's screenshot)
// and when it was taken, in seconds since the demo's start.
struct Look {
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    double from = 0, to = 0;
};

Look look(DemoProcess& demo, unsigned long window) {
    Look look;
    look.from = demo.secondsSinceStart();
    look.rgb = demo.screenshot(&look.width, &look.height, window);
    look.to = demo.secondsSinceStart();
    return look;
}

// Looks at the demo's window until its first frame shows, for up to `seconds`; false when none did.
bool firstFrameShows(DemoProcess& demo, unsigned long window, double seconds) {
    while (demo.secondsSinceStart() < seconds) {
        const Look l = look(demo, window);
        if (!l.rgb.empty() && litShare(l.rgb, l.width, 0, 0, l.width, l.height) > 0.0) return true;
        usleep(20000);
    }
    return false;
}

// The longest a frame of the demo may take on a busy machine with software GL, from reading
// its clock to the next frame's: a frame on show was drawn at most this long ago.
constexpr double kFrameSeconds = 0.6;

// When the demo's scene clock read 0, in seconds since the demo's start: from earliest to latest.
struct SceneClock {
    double earliest = 0, latest = -1;
};

// The scene clock, from the main scene's first frame, drawn at scene time 30 s: it is the first
// to show the picture box at the picture's top right, black throughout the intro. Looks at the
// window, whose picture lies at `picture`, from `from` until it shows, for up to `seconds`;
// latest stays -1 when it did not.
SceneClock sceneClock(DemoProcess& demo, unsigned long window, const Viewport& picture, double from, double seconds) {
    const auto at = [&](int x, int y) { return std::make_pair(picture.x + x * picture.width / 800, picture.y + y * picture.height / 600); };
    const auto [x0, y0] = at(545, 30);
    const auto [x1, y1] = at(665, 110);
    SceneClock clock;
    while (demo.secondsSinceStart() < from) usleep(20000);
    double lastIntro = from;
    while (demo.secondsSinceStart() < from + seconds) {
        const Look l = look(demo, window);
        if (!l.rgb.empty() && l.width >= x1 && l.height >= y1 && litShare(l.rgb, l.width, x0, y0, x1, y1) > 0.3) {
            // Shown by l.to, drawn at 30 s or up to a frame later, and not yet shown at lastIntro.
            clock.latest = l.to - 30.0;
            clock.earliest = lastIntro - 30.0 - kFrameSeconds;
            break;
        }
        lastIntro = l.from;
    }
    return clock;
}

// A still shot of the main scene at its brightest, from `from` on: the room reaches the
// picture's edges only while the backdrop is lit, about half of each beat. The demo's window
// says when; the demo is then held still for the shot.
Shot brightMainSceneShot(WaylandDesktop& desktop, DemoProcess& demo, unsigned long window, double from,
                         const Viewport& picture) {
    while (demo.secondsSinceStart() < from) usleep(20000);
    while (demo.secondsSinceStart() < from + 10.0) {
        const Look l = look(demo, window);
        const Viewport lit = litExtent(l.rgb, l.width, l.height);
        if (lit.width == picture.width && lit.height == picture.height) break;
    }
    return stillShot(desktop, demo);
}

// The frames of demo-frames' 60-frames-a-second grid from `first` to `last` (scene seconds),
// every `step` frames.
std::vector<double> gridTimes(double first, double last, int step) {
    std::vector<double> times;
    for (long frame = std::lround(std::floor(first * 60)); frame <= std::lround(std::ceil(last * 60)); frame += step)
        times.push_back(frame / 60.0);
    return times;
}

std::string timeArgument(double t) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(4) << t;
    return text.str();
}

// demo-frames' frames of `times` at width × height, as RGB (empty for a frame it did not draw).
std::vector<std::vector<uint8_t>> framesAt(const std::vector<double>& times, int width, int height) {
    ScratchDir out;
    std::vector<std::string> args{"--out", out.dir(), "--size", modeName(width, height)};
    for (double t : times) args.push_back(timeArgument(t));
    const ProgramRun run = runInFolder(out, buildDir() + "/data", buildDir() + "/demo-frames", args);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<uint8_t>> frames;
    for (double t : times) {
        const std::vector<uint8_t> png = readBytes(out.path("frame_" + timeArgument(t) + ".png"));
        PngImage image;
        if (png.empty() || !decodePng(png.data(), png.size(), false, &image) ||
            image.width != static_cast<uint32_t>(width) || image.height != static_cast<uint32_t>(height)) {
            frames.emplace_back();
            continue;
        }
        frames.emplace_back(image.pixels.get(), image.pixels.get() + static_cast<size_t>(width) * height * 3);
    }
    return frames;
}

// The frame of demo-frames closest to a picture, of those tried: its time, its mean difference
// from the picture, and the frame itself.
struct ClosestFrame {
    double time = -1, difference = 256;
    std::vector<uint8_t> rgb;
};

// Of `times`, the one whose frame at width × height is closest to `picture` (of that size).
ClosestFrame closestFrame(const std::vector<uint8_t>& picture, int width, int height, const std::vector<double>& times) {
    std::vector<std::vector<uint8_t>> frames = framesAt(times, width, height);
    ClosestFrame best;
    for (size_t i = 0; i < times.size(); ++i) {
        const double difference = meanDifference(picture, frames[i]);
        if (difference >= 0 && difference < best.difference) best = {times[i], difference, std::move(frames[i])};
    }
    return best;
}

// The size at which the moment of a picture is looked for: small, as it takes many frames.
constexpr int kSearchWidth = 400, kSearchHeight = 300;
// The most the picture may differ from the frame of its moment, in mean absolute difference per
// sample (0 to 255): a moment between two frames of the grid, and the pulse ring's panels at
// another scale (a run at ten frames a second misses windows of the pulse machine that a run at
// sixty sees) stay below it, up to 9 seen; another moment of the ring's swing or of the
// backdrop's pulse a tenth of a second away, or another scene, do not (16 to 60 seen).
constexpr double kFrameTolerance = 12.0;
// The least share of the frame's sharpness the picture keeps: one drawn at 800 × 600 and scaled
// up to 1440 × 1080 keeps about two thirds.
constexpr double kSharpShare = 0.9;

// The picture of `shot` at `where` is the frame demo-frames draws at the picture's size for the
// moment it shows, and as sharp. That moment is found among the moments the shot may show at a
// small size, every third time of the grid, then among its neighbours at the full size.
void expectFrameOfItsMoment(const Shot& shot, const Viewport& where, const SceneClock& clock) {
    const double first = shot.at - clock.latest - kFrameSeconds, last = shot.at - clock.earliest;
    const std::vector<uint8_t> small = resampled(shot.rgb, shot.width, where, kSearchWidth, kSearchHeight);
    const double moment = closestFrame(small, kSearchWidth, kSearchHeight, gridTimes(first, last, 3)).time;
    const std::vector<uint8_t> picture = resampled(shot.rgb, shot.width, where, where.width, where.height);
    const ClosestFrame frame =
        closestFrame(picture, where.width, where.height, gridTimes(moment - 2 / 60.0, moment + 2 / 60.0, 1));
    const double pictureSharpness = sharpness(picture, where.width, where.height),
                 frameSharpness = sharpness(frame.rgb, where.width, where.height);
    std::cout << "picture of " << first << " to " << last << " s of the scene: closest frame " << frame.time
              << " s, mean difference " << frame.difference << ", sharpness " << pictureSharpness << " against "
              << frameSharpness << "\n";
    EXPECT_LT(frame.difference, kFrameTolerance) << "no frame of demo-frames from " << first << " to " << last << " s matches";
    EXPECT_GE(pictureSharpness, kSharpShare * frameSharpness) << "the picture is blurred";
}

class DemoOnAWaylandDesktop : public testing::TestWithParam<Case> {};

TEST_P(DemoOnAWaylandDesktop, ShowsTheWholePictureBetweenBarsAndLeavesTheModeAsItWas) {
    const Case& c = GetParam();
    const std::string mode = modeName(c.width, c.height);
    std::unique_ptr<WaylandDesktop> desktop = c.start(c.width, c.height);
    ASSERT_TRUE(desktop->ok()) << desktop->log();
    ASSERT_EQ(desktop->outputMode(), mode) << desktop->log();

    // The demo as the desktop's user starts it, its sound discarded.
    std::map<std::string, std::string> env = desktop->clientEnvironment();
    env["SDL_AUDIODRIVER"] = "dummy";
    env["DEMO_STATS"] = "1";
    const std::vector<std::string> command = desktop->command({buildDir() + "/demo"});
    DemoProcess demo(command[0], buildDir() + "/data", env, std::vector<std::string>(command.begin() + 1, command.end()),
                     "", WaylandDesktop::foreignVariables());
    ASSERT_TRUE(demo.started());
    WindowInfo window;
    ASSERT_TRUE(demo.findWindow("Demo", 20.0, &window)) << demo.err();

    ASSERT_TRUE(firstFrameShows(demo, window.id, 30.0)) << "nothing shown\n" << demo.err() << desktop->log();
    const double shown = demo.secondsSinceStart();

    while (demo.secondsSinceStart() < shown + 5.0) usleep(50000);
    const Shot intro = stillShot(*desktop, demo);
    ASSERT_EQ(modeName(intro.width, intro.height), mode) << desktop->log();
    const Viewport introLit = litExtent(intro.rgb, intro.width, intro.height);
    std::cout << "intro's lit part: " << describePlacement(introLit, intro.width, intro.height) << "\n";
    EXPECT_GE(introLit.x, c.picture.x);
    EXPECT_GE(introLit.y, c.picture.y);
    EXPECT_LE(introLit.x + introLit.width, c.picture.x + c.picture.width);
    EXPECT_LE(introLit.y + introLit.height, c.picture.y + c.picture.height);

    const SceneClock clock = sceneClock(demo, window.id, c.picture, shown + 27.0, 10.0);
    ASSERT_GE(clock.latest, 0.0) << "the main scene did not begin\n" << demo.err();
    std::cout << "the scene clock started " << clock.earliest << " to " << clock.latest << " s after the demo\n";

    // The main scene's room reaches the picture's edges: its lit part is the whole picture.
    const Shot main = brightMainSceneShot(*desktop, demo, window.id, clock.latest + 36.0, c.picture);
    ASSERT_EQ(modeName(main.width, main.height), mode) << desktop->log();
    const Viewport mainLit = litExtent(main.rgb, main.width, main.height);
    std::cout << "main scene's picture on " << mode << ": " << describePlacement(mainLit, main.width, main.height) << "\n";
    EXPECT_EQ(describePlacement(mainLit, main.width, main.height), describePlacement(c.picture, main.width, main.height));
    expectIntroThenMainScene(resampled(intro.rgb, intro.width, c.picture, 800, 600),
                             resampled(main.rgb, main.width, c.picture, 800, 600));

    if (c.ending == Ending::Escape) {
        demo.key("Escape", true, true);
        EXPECT_TRUE(demo.waitExit(10.0)) << "Escape did not end the demo";
    } else {
        ASSERT_TRUE(demo.waitExit(clock.latest + 90.0 + 20.0 - demo.secondsSinceStart())) << "the demo did not end by itself";
        EXPECT_NEAR(demo.runSeconds() - clock.latest, 90.0, 2.0);
    }
    EXPECT_EQ(demo.status(), 0) << demo.err();
    std::cout << "the demo: " << demo.out();
    EXPECT_TRUE(noneLeft(buildDir() + "/demo", desktop->display(), 5.0));
    EXPECT_EQ(desktop->outputMode(), mode) << desktop->log();

    // Compared once the demo is gone, so that demo-frames has the processor to itself.
    expectFrameOfItsMoment(main, c.picture, clock);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DemoOnAWaylandDesktop, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
