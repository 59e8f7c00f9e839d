// The built demo where its window cannot be made: a screen without an 800 × 600 mode, and no
// display at all. It reports the failure, loads its files without uploading them, plays the
// music, draws nothing, and runs its timeline to a clean end.
#include "demo_process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string buildDir() {
    const char* d = std::getenv("DEMO_BUILD_DIR");
    return d ? d : ".";
}

struct Demo {
    ScratchDir scratch;
    std::string audioFile = scratch.path("audio.raw");
    DemoProcess process;
    explicit Demo(const std::string& screen)
        : process(buildDir() + "/demo", buildDir() + "/data",
                  {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", audioFile}, {"DEMO_STATS", "1"}}, {},
                  screen) {}
    long audioBytes() const {
        std::ifstream audio(audioFile, std::ios::binary | std::ios::ate);
        return audio ? static_cast<long>(audio.tellg()) : 0;
    }
};

// The window's own failure message: the switch to 800 × 600 where the display has no such
// mode, or the display's mode not found at all where SDL has no display.
bool showsWindowFailure(const std::string& err) {
    return err.find("GLWindow::GLWindow: Unable to switch to fullscreen\n") != std::string::npos ||
           err.find("Error: Unable to get displaysettings\n") != std::string::npos;
}

constexpr double bytesPerSecondOfSound = 44100.0 * 4;  // bytes of 16-bit stereo a second

TEST(DemoWithoutWindow, NoDisplayRunsTheWholeTimelineWithMusicAndEndsWithStatusZero) {
    Demo demo("");
    ASSERT_TRUE(demo.process.started());
    ASSERT_TRUE(demo.process.waitExit(120.0)) << demo.process.err();
    const std::string err = demo.process.err();
    EXPECT_EQ(demo.process.status(), 0) << err;
    EXPECT_TRUE(showsWindowFailure(err)) << err;
    // Loading and shutdown take well under a second; the timeline itself lasts 90 s.
    EXPECT_GE(demo.process.runSeconds(), 90.0 - 1.0);
    EXPECT_LE(demo.process.runSeconds(), 90.0 + 15.0);
    EXPECT_NE(demo.process.out().find("frames: intro "), std::string::npos) << demo.process.out();
    // The music played for the whole run.
    EXPECT_GT(demo.audioBytes(), static_cast<long>(bytesPerSecondOfSound * 60));
}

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

INSTANTIATE_TEST_SUITE_P(Ways, DemoWithoutMode, ::testing::Values(Ending::EscapeHeld, Ending::Terminate),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param == Ending::EscapeHeld ? "EscapeHeld" : "Terminate");
                         });

}  // namespace
