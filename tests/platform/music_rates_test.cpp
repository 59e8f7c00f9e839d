// Music files at every common rate, mono and stereo, played through the audio layer into a
// private PulseAudio server's null sink (44100 Hz stereo) and recorded from its monitor: each
// sounds exactly as long as the file, at its own speed and pitch. A file at the output's rate
// arrives sample for sample; any other is what one resampling of the whole file gives, with
// every onset in place to the millisecond after a minute of play (no drift).
#include "audio_test_support.h"
#include "bass_api.h"
#include "pulse_server.h"

#include <gtest/gtest.h>
#include <soxr.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kStereo = 2;

struct RateCase {
    int rate;
    int channels;
    int seconds;  // a minute where drift is the question, a few seconds for the rest
};

std::string caseName(const RateCase& c) {
    return std::to_string(c.rate) + "Hz" + (c.channels == 1 ? "Mono" : "Stereo");
}

// A quiet tone throughout (so the sound ends exactly where the file does), different in each
// channel, and a loud 1 kHz burst of 50 ms every second from 0.5 s on: the onsets.
std::vector<int16_t> onsetTune(int rate, int channels, int seconds) {
    const double pi = 3.14159265358979323846;
    const size_t frames = static_cast<size_t>(rate) * seconds;
    std::vector<int16_t> s(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double sinceBurst = std::fmod(t + 0.5, 1.0);
        const bool burst = t >= 0.5 && sinceBurst < 0.05;
        for (int c = 0; c < channels; ++c) {
            double v = 0.05 * std::cos(2 * pi * (300.0 + 200.0 * c) * t);
            if (burst) v += 0.8 * std::sin(2 * pi * 1000.0 * sinceBurst + pi / 2);
            s[i * channels + c] = static_cast<int16_t>(std::lround(v * 32767));
        }
    }
    return s;
}

// Two channels of `samples`: a mono file sounds on both sides.
std::vector<int16_t> toStereo(const std::vector<int16_t>& samples, int channels) {
    if (channels == kStereo) return samples;
    std::vector<int16_t> s(samples.size() * kStereo);
    for (size_t i = 0; i < samples.size(); ++i) s[2 * i] = s[2 * i + 1] = samples[i];
    return s;
}

// The whole decoded file resampled to the output rate in one go.
std::vector<int16_t> resampleWhole(const std::vector<int16_t>& samples, int channels, int rate) {
    const size_t in = samples.size() / channels;
    const size_t room = static_cast<size_t>(std::ceil(static_cast<double>(in) * kRate / rate)) + 64;
    std::vector<int16_t> out(room * channels);
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    size_t made = 0;
    soxr_error_t error = soxr_oneshot(rate, kRate, static_cast<unsigned>(channels), samples.data(), in,
                                      nullptr, out.data(), room, &made, &io, &quality, nullptr);
    if (error) return {};
    out.resize(made * channels);
    return out;
}

long lastSoundFrame(const std::vector<int16_t>& stereo) {
    for (long f = static_cast<long>(stereo.size() / kStereo) - 1; f >= 0; --f)
        if (stereo[f * kStereo] != 0 || stereo[f * kStereo + 1] != 0) return f;
    return -1;
}

// Frames where the left channel first rises past half of full scale after 200 ms below it.
std::vector<long> onsets(const std::vector<int16_t>& stereo) {
    std::vector<long> found;
    long quietSince = 0;
    for (long f = 0; f < static_cast<long>(stereo.size() / kStereo); ++f) {
        if (std::abs(static_cast<int>(stereo[f * kStereo])) < 16384) continue;
        if (f - quietSince > kRate / 5) found.push_back(f);
        quietSince = f;
    }
    return found;
}

// The file of one case, what it should sound like, its own server and its player.
struct Playback {
    RateCase c;
    ScratchDir scratch;
    std::string ogg = scratch.path("long.ogg"), recording = scratch.path("monitor.raw");
    std::vector<int16_t> expected;  // 44100 Hz stereo
    PulseServer pulse;
    std::unique_ptr<ChildBody> player;

    explicit Playback(const RateCase& rateCase) : c(rateCase) {}

    // Writes the file and works out what it should sound like; false, with a test failure, when
    // either fails.
    bool prepare() {
        if (!writeOgg(ogg, onsetTune(c.rate, c.channels, c.seconds), c.channels, c.rate)) {
            ADD_FAILURE() << "cannot write " << ogg;
            return false;
        }
        const std::vector<int16_t> decoded = decodeWithOggdec(ogg);
        EXPECT_EQ(decoded.size(), static_cast<size_t>(c.rate) * c.seconds * c.channels);
        if (decoded.size() != static_cast<size_t>(c.rate) * c.seconds * c.channels) return false;
        expected = toStereo(c.rate == kRate ? decoded : resampleWhole(decoded, c.channels, c.rate), c.channels);
        EXPECT_FALSE(expected.empty());
        return !expected.empty();
    }

    // Starts the recording of the server's sink and the file's playback into it.
    bool start() {
        EXPECT_TRUE(pulse.ok()) << pulse.log();
        if (!pulse.ok()) return false;
        EXPECT_TRUE(pulse.startRecording(recording, 5)) << pulse.log();
        const std::map<std::string, std::string> client = pulse.clientEnvironment();
        const std::string file = ogg;
        const int seconds = c.seconds;
        player = std::make_unique<ChildBody>(
            [client, file, seconds] {
                for (const char* const* v = PulseServer::kForeignVariables; *v; ++v) unsetenv(*v);
                unsetenv("SDL_AUDIODRIVER");
                for (const auto& [name, value] : client) setenv(name.c_str(), value.c_str(), 1);
                // A second of buffer in the server: drop-outs on a machine busy with other builds
                // are music_dropout_bench's business, not this test's.
                setenv("PULSE_LATENCY_MSEC", "1000", 1);
                if (!BASS_Init(1, kRate, 0, nullptr, nullptr)) std::exit(2);
                HSTREAM stream = BASS_StreamCreateFile(FALSE, file.c_str(), 0, 0, kMusicStreamFlags);
                if (!stream || !BASS_StreamPlay(stream, FALSE, 0)) std::exit(3);
                waitForStreamsToEnd(seconds + 20);
                sleep(2);  // what the server still holds plays out before the output closes
                BASS_Free();
            },
            c.seconds + 40);
        return true;
    }

    // Waits for the playback's end and checks what the monitor heard.
    void check() {
        const ChildRun run = player->finish();
        pulse.stopRecording();
        ASSERT_EQ(run.exitCode, 0) << run.err << pulse.log();
        const std::vector<int16_t> heard = readRawSamples(recording);

        // The monitor may miss the first milliseconds while the sink takes up a new stream, so
        // lengths and onsets count from the first onset, half a second into the file.
        const std::vector<long> heardOnsets = onsets(heard), expectedOnsets = onsets(expected);
        ASSERT_EQ(expectedOnsets.size(), static_cast<size_t>(c.seconds));
        ASSERT_EQ(heardOnsets.size(), expectedOnsets.size()) << "heard " << heard.size() / kStereo << " frames";
        const long shift = heardOnsets[0] - expectedOnsets[0];
        // As long as the file: its last sound as far from the first onset as in the file.
        const long heardLength = lastSoundFrame(heard) - heardOnsets[0];
        const long expectedLength = lastSoundFrame(expected) - expectedOnsets[0];
        EXPECT_NEAR(heardLength, expectedLength, kRate / 1000)
            << "heard " << static_cast<double>(heardLength) / kRate << " s from the first onset, of "
            << static_cast<double>(expectedLength) / kRate << " s";
        // Every onset where the file has it, to the millisecond: no drift.
        long worst = 0;
        for (size_t i = 0; i < heardOnsets.size(); ++i)
            worst = std::max(worst, std::abs(heardOnsets[i] - expectedOnsets[i] - shift));
        EXPECT_LE(worst, kRate / 1000) << "an onset " << worst << " frames off in " << c.seconds << " s";

        if (c.rate == kRate) {
            // Sample for sample from where the recording begins to the file's end.
            const PlaybackComparison match = compareWithFile(heard, expected, 0);
            EXPECT_LE(match.fileStart, kRate / 50);
            EXPECT_EQ(match.framesCompared, static_cast<long>(expected.size() / kStereo) - match.fileStart);
            EXPECT_EQ(match.gaps, 0);
            EXPECT_EQ(match.alteredFrames, 0) << "the first at " << match.firstAltered - match.heardStart;
            return;
        }

        // The same sound: correlation with the expected sound, aligned by the first onset.
        double both = 0, heardPower = 0, expectedPower = 0;
        for (size_t i = 0; i < expected.size(); ++i) {
            const long h = static_cast<long>(i) + shift * kStereo;
            const double x = h >= 0 && h < static_cast<long>(heard.size()) ? heard[h] : 0.0;
            both += x * expected[i];
            heardPower += x * x;
            expectedPower += static_cast<double>(expected[i]) * expected[i];
        }
        EXPECT_GE(both / std::sqrt(heardPower * expectedPower), 0.99);
    }
};

// A minute for the rate that most music software exports and for the farthest from the
// output's; a few seconds for the rest.
const RateCase kCases[] = {{8000, 1, 60},  {8000, 2, 6},  {22050, 1, 6}, {22050, 2, 6}, {44100, 1, 6},
                           {44100, 2, 6},  {48000, 1, 6}, {48000, 2, 60}, {96000, 1, 6}, {96000, 2, 6}};

// All the files play at once, each into a server of its own: playback takes real time, hardly
// any processor time, so the whole table lasts as long as its longest file.
TEST(MusicRates, EachSoundsAsLongAsTheFileAtItsOwnSpeedAndPitch) {
    std::vector<std::unique_ptr<Playback>> playbacks;
    for (const RateCase& c : kCases) {
        playbacks.push_back(std::make_unique<Playback>(c));
        ASSERT_TRUE(playbacks.back()->prepare()) << caseName(c);
    }
    for (auto& p : playbacks) ASSERT_TRUE(p->start()) << caseName(p->c);
    // The shortest first, so that each recording stops soon after its file's end.
    std::stable_sort(playbacks.begin(), playbacks.end(),
                     [](const auto& a, const auto& b) { return a->c.seconds < b->c.seconds; });
    for (auto& p : playbacks) {
        SCOPED_TRACE(caseName(p->c));
        p->check();
    }
}

}  // namespace
