// The built demo where its window cannot be made, on a screen without an 800 × 600 mode: it
// reports the failure, loads its files without uploading them, plays the music, draws nothing,
// and ends cleanly when asked; and without any desktop session, where it says so in its own
// words only.
#include "demo_process.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The demo on a screen of the given size (none when empty), with its frame counts printed.
struct Demo : RecordedDemo {
    explicit Demo(const std::string& screen) : RecordedDemo({{"DEMO_STATS", "1"}}, screen) {}
};

constexpr double bytesPerSecondOfSound = 44100.0 * 4;  // bytes of 16-bit stereo a second

// With no display at all the demo runs its whole timeline: DemoEndToEnd's whole run checks that
// beside the run on a real X server, so that the 90 s pass once.

// Escape is held until the end: with no window of its own the demo sees the key only in the
// desktop's key state, not as a key message.
enum class Ending { EscapeHeld, Terminate };

class DemoWithoutMode : public ::testing::TestWithParam<Ending> {};

TEST_P(DemoWithoutMode, ShowsTheMessageMakesNoWindowAndEndsCleanlyWhenAsked) {
    Demo demo("1024x768x24");
    ASSERT_TRUE(demo.process.started());
    // The loop is running once the music has begun to play.
    double deadline = demo.process.secondsSinceStart() + 30.0;
    while (demo.audioBytes() < bytesPerSecondOfSound && demo.process.secondsSinceStart() < deadline) usleep(50000);
    ASSERT_GE(demo.audioBytes(), static_cast<long>(bytesPerSecondOfSound)) << demo.process.err();
    WindowInfo w;
    EXPECT_FALSE(demo.process.findWindow("Demo", 0.5, &w));

    if (GetParam() == Ending::EscapeHeld)
        demo.process.key("Escape", true, false);
    else
        demo.process.signal(SIGTERM);
    const bool ended = demo.process.waitExit(10.0);
    if (GetParam() == Ending::EscapeHeld) demo.process.key("Escape", false, true);
    ASSERT_TRUE(ended) << "still running after the request to end";
    EXPECT_EQ(demo.process.status(), 0);
    const std::string err = demo.process.err();
    EXPECT_NE(err.find("GLWindow::GLWindow: Unable to switch to fullscreen\n"), std::string::npos) << err;
    EXPECT_NE(demo.process.out().find("frames: intro "), std::string::npos) << demo.process.out();
}

// Without a desktop session (no display, no XDG_RUNTIME_DIR, no sound server or card) the
// demo's own messages say what is missing; the lines libwayland-client and ALSA print while SDL
// looks for a display and a sound output are not shown beside them.
TEST(DemoWithoutDesktop, SaysWhatIsMissingInItsOwnWordsOnly) {
    // No sound card whatever the machine has: an empty ALSA configuration.
    ScratchDir scratch;
    ASSERT_TRUE(writeBytes(scratch.path("alsa.conf"), {}));
    DemoProcess demo(buildDir() + "/demo", buildDir() + "/data",
                     {{"PULSE_SERVER", "unix:/nonexistent"}, {"ALSA_CONFIG_PATH", scratch.path("alsa.conf")}}, {}, "",
                     {"XDG_RUNTIME_DIR", "SDL_AUDIODRIVER", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(demo.started());
    const std::string lastStartMessage = "BASS: BASS error, can not play stream?\n";
    const double deadline = demo.secondsSinceStart() + 30.0;
    while (demo.err().find(lastStartMessage) == std::string::npos && demo.secondsSinceStart() < deadline)
        usleep(50000);
    demo.signal(SIGTERM);
    ASSERT_TRUE(demo.waitExit(10.0));
    EXPECT_EQ(demo.status(), 0);
    const std::string err = demo.err();
    EXPECT_NE(err.find("GLWindow::GLWindow: Unable to switch to fullscreen\n"), std::string::npos) << err;
    EXPECT_NE(err.find(lastStartMessage), std::string::npos) << err;
    EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
}

INSTANTIATE_TEST_SUITE_P(Ways, DemoWithoutMode, ::testing::Values(Ending::EscapeHeld, Ending::Terminate),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param == Ending::EscapeHeld ? "EscapeHeld" : "Terminate");
                         });

}  // namespace
