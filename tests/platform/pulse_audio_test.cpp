// The built demo with no audio driver chosen, as on a Linux desktop: it plays into the sound
// server it finds (a private PulseAudio here), and what reaches the server is the music file,
// sample for sample; with no server and no sound device it says so and runs on in silence.
#include "audio_test_support.h"
#include "demo_process.h"
#include "monotonic_clock.h"
#include "pulse_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace {

constexpr int kChannels = 2;
constexpr int kRate = 44100;

// What the demo must not inherit from the test: the test programs choose SDL's silent driver
// for themselves, and a caller's own PulseAudio settings would point elsewhere.
std::vector<std::string> foreignVariables() {
    std::vector<std::string> names{"SDL_AUDIODRIVER", "AUDIODEV"};
    for (const char* const* v = PulseServer::kForeignVariables; *v; ++v) names.push_back(*v);
    return names;
}

// Twice the player's output buffer: the most of the opening that can sound before the move.
constexpr long kMoveSpanFrames = 4096;

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

TEST(PulseAudioPlayback, TheServerReceivesTheMusicFileSampleForSample) {
    PulseServer pulse;
    ASSERT_TRUE(pulse.ok()) << pulse.log();
    ScratchDir scratch;
    const std::string recording = scratch.path("monitor.raw");
    ASSERT_TRUE(pulse.startRecording(recording)) << pulse.log();

    // The demo's own buffer, as on a desktop: its sound is decoded ahead, and its output thread
    // asks for real time.
    std::map<std::string, std::string> env = pulse.clientEnvironment();
    DemoProcess demo(buildDir() + "/demo", buildDir() + "/data", env, {}, "800x600x24",
                     foreignVariables());
    ASSERT_TRUE(demo.started());
    WindowInfo w;
    ASSERT_TRUE(demo.findWindow("Demo", 30.0, &w)) << demo.err();

    // Record until 12 s of sound have arrived (loading comes first), at most 60 s.
    const long wantFrames = 12L * kRate;
    std::vector<int16_t> heard;
    double deadline = monotonicSeconds() + 60;
    for (;;) {
        heard = readRawSamples(recording);
        long first = firstSoundFrame(heard);
        if (first >= 0 && static_cast<long>(heard.size() / kChannels) - first >= wantFrames) break;
        ASSERT_LT(monotonicSeconds(), deadline)
            << "sound recorded: " << heard.size() / kChannels << " frames, first sound at frame "
            << first << "\n" << demo.err() << pulse.log();
        usleep(250000);
    }
    // The recording stops while the music still plays, so its end is not the demo's fade-out.
    pulse.stopRecording();
    demo.key("Escape", true, true);
    ASSERT_TRUE(demo.waitExit(15.0));
    EXPECT_EQ(demo.status(), 0);
    EXPECT_EQ(linesStartingWith(demo.err(), "BASS"), std::vector<std::string>{}) << demo.err();

    const std::string music = scratch.path("long.ogg");
    std::filesystem::copy_file(buildDir() + "/data/long.ogg", music);
    std::vector<int16_t> decoded = decodeWithOggdec(music);
    ASSERT_FALSE(decoded.empty());

    // Every sample equal: no resampling, no volume change, no gap, nothing dropped or repeated.
    heard = readRawSamples(recording);
    const PlaybackComparison c = compareWithFile(heard, decoded, kMoveSpanFrames);
    ASSERT_GE(c.heardStart, 0) << "the recording's first sound is nowhere in the music file";
    ASSERT_GE(c.framesCompared, 10 * kRate);
    EXPECT_EQ(c.gaps, 0) << c.gapFrames << " silent frames in all, the longest gap "
                         << c.longestGapFrames << " frames, " << c.skippedFrames
                         << " frames of music lost\n" << pulse.log();
    EXPECT_EQ(c.alteredFrames, 0) << "the first at frame " << c.firstAltered - c.heardStart
                                  << " after the first sound";
}

TEST(PulseAudioPlayback, WithNoServerAndNoDeviceTheDemoSaysSoAndRunsOnInSilence) {
    // A runtime folder with no server in it, the server's address pointing there too, and no
    // ALSA device (an empty ALSA configuration), so that the outcome does not depend on this
    // machine's sound cards.
    ScratchDir scratch;
    const std::string runtime = scratch.path("runtime");
    std::filesystem::create_directories(runtime + "/pulse");
    const std::string noAutospawn = "autospawn = no\n";
    ASSERT_TRUE(writeBytes(scratch.path("client.conf"), {noAutospawn.begin(), noAutospawn.end()}));
    ASSERT_TRUE(writeBytes(scratch.path("alsa.conf"), {}));
    std::map<std::string, std::string> env{
        {"HOME", scratch.dir()},
        {"XDG_CONFIG_HOME", scratch.dir()},
        {"XDG_RUNTIME_DIR", runtime},
        {"PULSE_RUNTIME_PATH", runtime + "/pulse"},
        {"PULSE_SERVER", "unix:" + runtime + "/pulse/native"},
        {"PULSE_CLIENTCONFIG", scratch.path("client.conf")},
        {"ALSA_CONFIG_PATH", scratch.path("alsa.conf")},
        {"DEMO_STATS", "1"}};
    std::vector<std::string> unset = foreignVariables();
    unset.erase(std::find(unset.begin(), unset.end(), "PULSE_SERVER"));

    DemoProcess demo(buildDir() + "/demo", buildDir() + "/data", env, {}, "800x600x24", unset);
    ASSERT_TRUE(demo.started());
    WindowInfo w;
    ASSERT_TRUE(demo.findWindow("Demo", 30.0, &w)) << demo.err();
    double shown = demo.secondsSinceStart();
    while (demo.secondsSinceStart() < shown + 3.0) usleep(50000);
    ASSERT_FALSE(demo.waitExit(0)) << "the demo ended by itself:\n" << demo.err();

    demo.key("Escape", true, true);
    ASSERT_TRUE(demo.waitExit(15.0));
    EXPECT_EQ(demo.status(), 0);
    // The output could not open, so the stream cannot be made or played either.
    const std::vector<std::string> expected{"BASS: BASS error", "BASS: BASS error, file not found?",
                                            "BASS: BASS error, can not play stream?"};
    EXPECT_EQ(linesStartingWith(demo.err(), "BASS"), expected) << demo.err();
    // It went on drawing the intro.
    const std::string out = demo.out();
    ASSERT_NE(out.find("frames: intro "), std::string::npos) << out;
    EXPECT_GT(std::atol(out.c_str() + out.find("frames: intro ") + 14), 10) << out;
}

}  // namespace
