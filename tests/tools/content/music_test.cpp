// The synthesized soundtrack, measured before encoding (length, level, cleanliness, shape,
// accents) and after: the long.ogg of the build decodes to what the demo expects.
#include "child_process.h"
#include "ogg_encoder.h"
#include "synth_song.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr double rate = synth::sampleRate;

struct Stereo {
    std::vector<double> left, right, mono;
};

Stereo split(const std::vector<int16_t>& pcm) {
    Stereo s;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        s.left.push_back(pcm[i] / 32768.0);
        s.right.push_back(pcm[i + 1] / 32768.0);
        s.mono.push_back(0.5 * (s.left.back() + s.right.back()));
    }
    return s;
}

size_t at(double seconds) { return static_cast<size_t>(seconds * rate); }

double rms(const std::vector<double>& x, double from, double to) {
    double e = 0.0;
    size_t a = at(from), b = std::min(at(to), x.size());
    for (size_t i = a; i < b; ++i) e += x[i] * x[i];
    return b > a ? std::sqrt(e / (b - a)) : 0.0;
}

// A click is a jump larger than any the sound makes in the 23 ms around it, leaving out the
// 2 ms next to it: a steady tone, noise or a sawtooth repeats its own largest jumps, a note cut
// off in mid-swing does not. The result is the worst ratio of a jump to the largest jump nearby;
// jumps under 1e-3 (33 LSB) do not count. Clean sound stays under 2, a cut-off note gives tens.
double worstJumpRatio(const std::vector<double>& x) {
    const size_t reach = 1024, gap = 88, span = reach - gap;
    size_t n = x.size();
    std::vector<double> jump(n + reach + 1, 0.0);
    for (size_t i = 1; i < n; ++i) jump[i] = std::fabs(x[i] - x[i - 1]);
    // around[j] = the largest jump in (j - span, j], by a monotonic queue.
    std::vector<double> around(jump.size());
    std::deque<size_t> q;
    for (size_t j = 0; j < jump.size(); ++j) {
        while (!q.empty() && jump[q.back()] <= jump[j]) q.pop_back();
        q.push_back(j);
        if (q.front() + span <= j) q.pop_front();
        around[j] = jump[q.front()];
    }
    double worst = 0.0;
    for (size_t i = 1; i < n; ++i) {
        if (jump[i] < 1e-3) continue;
        double before = i > gap ? around[i - gap - 1] : 0.0, after = around[i + reach];
        worst = std::max(worst, jump[i] / (std::max(before, after) + 1e-3));
    }
    return worst;
}

// Onset strength at time t: energy in the 40 ms after t minus energy in the 40 ms before,
// floored at 0; sampled every 256 samples.
class Onsets {
public:
    explicit Onsets(const std::vector<double>& x) {
        std::vector<double> sum(x.size() + 1, 0.0);
        for (size_t i = 0; i < x.size(); ++i) sum[i + 1] = sum[i] + x[i] * x[i];
        for (size_t t = window; t + window <= x.size(); t += hop)
            strength.push_back(
                {t / rate, std::max(0.0, (sum[t + window] - sum[t]) - (sum[t] - sum[t - window]))});
    }
    // The strongest onset with from ≤ time < to, and its time.
    std::pair<double, double> strongest(double from, double to) const {
        std::pair<double, double> best{0.0, from};
        for (const auto& s : strength)
            if (s.first >= from && s.first < to && s.second > best.first) best = {s.second, s.first};
        return best;
    }

private:
    static constexpr size_t window = 1764, hop = 256;
    std::vector<std::pair<double, double>> strength;  // (time, strength)
};

TEST(ClickMeasure, TellsACutOffNoteFromAReleasedOne) {
    const double f = 220.0, stop = 0.5 + 0.25 / f;  // stop at the top of a swing
    std::vector<double> cut(at(1.0), 0.0), released(at(1.0), 0.0);
    for (size_t i = 0; i < cut.size(); ++i) {
        double t = i / rate, s = 0.3 * std::sin(2.0 * M_PI * f * t);
        double attack = std::min(t / 0.005, 1.0);
        if (t < stop) cut[i] = s * attack;
        released[i] = s * attack * std::clamp((stop + 0.005 - t) / 0.005, 0.0, 1.0);
    }
    EXPECT_GT(worstJumpRatio(cut), 10.0);
    EXPECT_LT(worstJumpRatio(released), 2.0);
}

// Each instrument alone, so that no louder part can hide its clicks: three notes, the last one
// running past the end of the mix, which must fade it out rather than stop it.
TEST(Instruments, StartAndEndWithoutClicks) {
    using synth::Instrument;
    const Instrument all[] = {Instrument::Pad,   Instrument::Pluck,     Instrument::Bass,
                              Instrument::Lead,  Instrument::Kick,      Instrument::Snare,
                              Instrument::ClosedHat, Instrument::OpenHat, Instrument::Crash,
                              Instrument::Tom,   Instrument::Riser};
    for (Instrument instrument : all) {
        synth::Track track{instrument, 1.0f, 0.3f, 0.3f, 0.3f, {}};
        track.notes = {{0.1, 0.3, 57, 1.0f}, {0.6, 0.5, 64, 0.7f}, {1.5, 1.0, 45, 1.0f}};
        synth::Mixer mixer(2.0, 0.25);
        mixer.add(track);
        Stereo sound = split(mixer.master(-1.0f));
        SCOPED_TRACE("instrument " + std::to_string(static_cast<int>(instrument)));
        ASSERT_EQ(sound.left.size(), at(2.0));
        EXPECT_GT(rms(sound.mono, 0.0, 2.0), 0.01);
        EXPECT_LT(worstJumpRatio(sound.left), 2.0);
        EXPECT_LT(worstJumpRatio(sound.right), 2.0);
        EXPECT_LT(std::fabs(sound.left.back()) + std::fabs(sound.right.back()), 1e-3);
    }
}

// Notes before the start or after the end are left out; a silent mix stays silent rather than
// being scaled up by an infinite gain.
TEST(Mixer, NotesOutsideThePieceLeaveItSilent) {
    synth::Mixer mixer(0.5, 0.25);
    synth::Track track{synth::Instrument::Kick, 1.0f, 0.0f, 0.0f, 0.0f, {}};
    track.notes = {{-1.0, 0.5, 60, 1.0f}, {0.6, 0.5, 60, 1.0f}};
    mixer.add(track);
    std::vector<int16_t> pcm = mixer.master(-1.0f);
    EXPECT_EQ(pcm, std::vector<int16_t>(2 * at(0.5), 0));
}

// Rendered on first use, once per process: ctest runs the Song tests as one entry, one process
// (demo_test's ONE_ENTRY), so they share one render (IsTheSameOnEveryRender makes a second).
const std::vector<int16_t>& songPcm() {
    static const std::vector<int16_t> pcm = synth::renderSong();
    return pcm;
}

const Stereo& songSound() {
    static const Stereo sound = split(songPcm());
    return sound;
}

TEST(Song, OutlastsTheTimelineInStereoWithHeadroomAndNoDc) {
    const std::vector<int16_t>& pcm = songPcm();
    const Stereo& sound = songSound();
    ASSERT_EQ(pcm.size() % 2, 0u);
    EXPECT_GE(sound.left.size(), at(92.0));

    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LE(20.0 * std::log10(peak / 32768.0), -1.0) << "peak " << peak;

    // Mean over the whole song and over each 10-second stretch.
    for (const std::vector<double>* ch : {&sound.left, &sound.right}) {
        for (double from = 0.0; from < 90.0; from += 10.0) {
            double sum = 0.0;
            for (size_t i = at(from); i < at(from + 10.0); ++i) sum += (*ch)[i];
            EXPECT_LT(std::fabs(sum / at(10.0)), 2e-3) << "from " << from << " s";
        }
        double sum = 0.0;
        for (double s : *ch) sum += s;
        EXPECT_LT(std::fabs(sum / ch->size()), 2e-4);
    }
}

TEST(Song, HasNoClicks) {
    const Stereo& sound = songSound();
    EXPECT_LT(worstJumpRatio(sound.left), 2.0);
    EXPECT_LT(worstJumpRatio(sound.right), 2.0);
}

TEST(Song, HasACalmIntroAndIsSilentFromSecond90) {
    const std::vector<int16_t>& pcm = songPcm();
    const Stereo& sound = songSound();
    double intro = rms(sound.mono, 0.0, 30.0), main = rms(sound.mono, 30.0, 86.0);
    EXPECT_LT(20.0 * std::log10(intro / main), -5.0) << "intro " << intro << ", main part " << main;

    // No hard drums before the main part: its onsets stay far under the first accent's.
    Onsets onsets(sound.mono);
    double introHit = onsets.strongest(0.5, 29.9).first, firstAccent = onsets.strongest(29.97, 30.03).first;
    EXPECT_LT(introHit, 0.2 * firstAccent);

    int tail = 0;
    for (size_t i = 2 * at(90.0); i < pcm.size(); ++i) tail = std::max(tail, std::abs(int{pcm[i]}));
    EXPECT_LE(tail, 33) << "−60 dBFS is 33";
}

// The main scene pulses every 4 s from second 30: at each mark the onset must stand out
// against every other onset of the 4 s around it.
TEST(Song, StrongestOnsetsFallEveryFourSecondsFromSecond30) {
    const Stereo& sound = songSound();
    Onsets onsets(sound.mono);
    for (double mark = synth::songMainStart; mark < synth::songEnd; mark += synth::songAccentPeriod) {
        auto accent = onsets.strongest(mark - 0.03, mark + 0.03);
        auto before = onsets.strongest(std::max(mark - 3.85, 26.0), mark - 0.15);
        auto after = onsets.strongest(mark + 0.15, std::min(mark + 3.85, synth::songEnd));
        auto rival = before.first > after.first ? before : after;
        EXPECT_GT(accent.first, 1.3 * rival.first)
            << "accent at " << mark << " s: " << accent.first << " against " << rival.first << " at "
            << rival.second << " s";
    }
}

TEST(Song, IsTheSameOnEveryRender) {
    const std::vector<int16_t>& pcm = songPcm();
    std::vector<int16_t> again = synth::renderSong();
    EXPECT_TRUE(again == pcm);
}

// The build's data folder; the build tells this program where it is, should the environment not.
std::string dataFile(const char* name) {
    const char* build = std::getenv("DEMO_BUILD_DIR");
    return (build ? std::string(build) + "/data" : std::string(MUSIC_TEST_DATA_DIR)) + "/" + name;
}

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t le32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

TEST(LongOgg, DecodesTo44100HzStereoOfAtLeast92Seconds) {
    std::string ogg = dataFile("long.ogg"), wav = "music_test_decoded.wav";
    ASSERT_FALSE(readAll(ogg).empty()) << ogg << " is missing: build the music target";
    ChildProcess oggdec({"oggdec", "-Q", "-o", wav, ogg});
    ASSERT_TRUE(oggdec.started()) << oggdec.error();
    oggdec.wait();
    ASSERT_EQ(oggdec.status(), 0) << "oggdec " << ogg;
    std::vector<char> b = readAll(wav);
    std::remove(wav.c_str());
    // The canonical 44-byte header that oggdec writes: RIFF, fmt chunk, then data.
    ASSERT_GE(b.size(), 44u);
    ASSERT_EQ(std::string(b.data(), 4), "RIFF");
    ASSERT_EQ(std::string(b.data() + 8, 8), "WAVEfmt ");
    uint32_t channels = le32(b, 22) & 0xffff, sampleRate = le32(b, 24), bits = le32(b, 34) & 0xffff;
    EXPECT_EQ(channels, 2u);
    EXPECT_EQ(sampleRate, 44100u);
    EXPECT_EQ(bits, 16u);
    ASSERT_EQ(std::string(b.data() + 36, 4), "data");
    size_t frames = std::min<size_t>(le32(b, 40), b.size() - 44) / 4;
    EXPECT_GE(frames / 44100.0, 92.0);

    // Lossy coding moves peaks a little: the decoded sound must keep its headroom too.
    int peak = 0;
    for (size_t i = 0; i < 2 * frames; ++i) {
        int16_t s = static_cast<int16_t>(static_cast<uint8_t>(b[44 + 2 * i]) |
                                         static_cast<uint8_t>(b[45 + 2 * i]) << 8);
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    EXPECT_LE(20.0 * std::log10(peak / 32768.0), -1.0) << "peak " << peak;
}

// The build's file is exactly what the tool makes from the current song in a fresh process.
TEST(Song, BuildFileIsByteIdenticalToAFreshEncoding) {
    const std::vector<int16_t>& pcm = songPcm();
    std::vector<char> built = readAll(dataFile("long.ogg"));
    ASSERT_FALSE(built.empty());
    const char* fresh = "music_test_fresh.ogg";
    ASSERT_TRUE(
        encodeOggVorbis(fresh, pcm.data(), pcm.size() / 2, 2, synth::sampleRate, synth::songOggQuality));
    std::vector<char> made = readAll(fresh);
    std::remove(fresh);
    EXPECT_TRUE(made == built) << "sizes " << made.size() << " and " << built.size();
}

}  // namespace
