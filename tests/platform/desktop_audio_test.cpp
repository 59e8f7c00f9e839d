// The built demo playing into a Linux desktop's sound server, each kind a private one: PulseAudio
// with no audio driver chosen, PipeWire through pipewire-pulse (SDL's PulseAudio driver) and
// through SDL's own PipeWire driver. What reaches the server is the music file, sample for
// sample, and a play sounds at the sink within 100 ms; with no server and no sound device the
// demo says so and runs on in silence.
#include "audio_test_support.h"
#include "demo_process.h"
#include "monotonic_clock.h"
#include "pipewire_server.h"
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
// for themselves, and a caller's own sound-server settings would point elsewhere.
std::vector<std::string> foreignVariables() { return SoundServer::clientForeignVariables(); }

// A desktop's sound server and the SDL audio driver the demo plays into it with (none: SDL's
// own choice, as a desktop user gets it).
struct Desktop {
    const char* name;
    std::unique_ptr<SoundServer> (*start)();
    const char* sdlDriver;
};
template <class Server>
std::unique_ptr<SoundServer> startServer() {
    return std::make_unique<Server>();
}
void PrintTo(const Desktop& d, std::ostream* os) { *os << d.name; }
// The environment of a program playing into `server` with `desktop`'s driver.
std::map<std::string, std::string> clientEnvironment(const Desktop& desktop, const SoundServer& server) {
    std::map<std::string, std::string> env = server.clientEnvironment();
    if (desktop.sdlDriver) env["SDL_AUDIODRIVER"] = desktop.sdlDriver;
    return env;
}

const Desktop kDesktops[] = {
    {"PulseAudio", startServer<PulseServer>, nullptr},
    {"PipeWireThroughPipewirePulse", startServer<PipeWireServer>, "pulseaudio"},
    {"PipeWireThroughSdlPipeWireDriver", startServer<PipeWireServer>, "pipewire"},
};

// Twice the player's output buffer: the most of the opening that can sound before the move.
constexpr long kMoveSpanFrames = 4096;

std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// The longest a play may take to sound at the sink: a tenth of a second, the most a beat can
// lag before it is heard late.
constexpr double kMaxLatencySeconds = 0.100;
constexpr int kLatencyPlays = 3;

class DesktopPlayback : public testing::TestWithParam<Desktop> {};

TEST_P(DesktopPlayback, TheServerReceivesTheMusicFileSampleForSample) {
    std::unique_ptr<SoundServer> server = GetParam().start();
    ASSERT_TRUE(server->ok()) << server->log();
    ScratchDir scratch;
    const std::string recording = scratch.path("monitor.raw");
    ASSERT_TRUE(server->startRecording(recording)) << server->log();

    // The demo's own buffer, as on a desktop: its sound is decoded ahead, and its output thread
    // asks for real time.
    const std::map<std::string, std::string> env = clientEnvironment(GetParam(), *server);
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
            << first << "\n" << demo.err() << server->log();
        usleep(250000);
    }
    // The recording stops while the music still plays, so its end is not the demo's fade-out.
    server->stopRecording();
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
    std::ostringstream where;
    for (const auto& [frame, length] : c.gapList) where << " " << frame - c.heardStart << "/" << length;
    EXPECT_EQ(c.gaps, 0) << c.gapFrames << " silent frames in all, the longest gap "
                         << c.longestGapFrames << " frames, " << c.skippedFrames
                         << " frames of music lost; each gap's frame after the first sound and length:"
                         << where.str() << "\n" << server->log();
    EXPECT_EQ(c.alteredFrames, 0) << "the first at frame " << c.firstAltered - c.heardStart
                                  << " after the first sound";
}

TEST_P(DesktopPlayback, APlaySoundsAtTheSinkWithinATenthOfASecond) {
    std::unique_ptr<SoundServer> server = GetParam().start();
    ASSERT_TRUE(server->ok()) << server->log();
    ScratchDir scratch;
    const std::string recording = scratch.path("monitor.raw"), ogg = scratch.path("tone.ogg");
    ASSERT_TRUE(writeOgg(ogg, sineTone(kRate, kChannels, kRate, 440.0), kChannels, kRate));
    // Recorded in 5 ms pieces: a sample the sink plays reaches the file within about 5 ms.
    ASSERT_TRUE(server->startRecording(recording, 5)) << server->log();
    const std::map<std::string, std::string> env = clientEnvironment(GetParam(), *server);

    // A null sink cannot take back what it has rendered: while only the recorder listens it may
    // run ahead, and the first stream to arrive waits that out. A sound card's sink plays a new
    // stream at once, and so does the null sink once a stream has played: one play first.
    secondsToFirstSound(env, foreignVariables(), ogg, recording);
    std::vector<double> seconds;
    for (int i = 0; i < kLatencyPlays; ++i) seconds.push_back(secondsToFirstSound(env, foreignVariables(), ogg, recording));
    // The middle play: one stall of a machine shared with other work does not decide it.
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    std::ostringstream each;
    for (double s : seconds) each << " " << 1000 * s;
    EXPECT_GE(sorted.front(), 0) << "a play never reached the sink; each play (ms):" << each.str() << "\n"
                                 << server->log();
    EXPECT_LE(sorted[kLatencyPlays / 2], kMaxLatencySeconds) << "each play (ms):" << each.str();
}

INSTANTIATE_TEST_SUITE_P(Servers, DesktopPlayback, testing::ValuesIn(kDesktops),
                         [](const testing::TestParamInfo<Desktop>& info) { return std::string(info.param.name); });

TEST(DesktopAudio, WithNoServerAndNoDeviceTheDemoSaysSoAndRunsOnInSilence) {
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
