// What the audio output really plays, recorded by SDL's disk driver: the file's decoded sound
// sample for sample from the start position, converted when the file has another format,
// whatever can be decoded of a damaged file, and a fade instead of a click at shutdown.
#include "bass_api.h"
#include "music_player.h"

#include "audio_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int kRate = 44100;

class MusicPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override { dir = makeTempDir(); }
    void TearDown() override { removeTempDir(dir); }

    // Plays `file` from `startSeconds` with the music player in a child, recording the output
    // until the stream has ended; returns the recorded samples.
    std::vector<int16_t> record(const std::string& file, double startSeconds) {
        std::string raw = dir + "/out.raw";
        ChildRun run = runInChild([&] {
            recordOutputTo(raw);
            const MusicPlayer music(nullptr, file.c_str(), startSeconds);
            waitForStreamsToEnd();
            std::fprintf(stderr, "holes %llu\n",
                         static_cast<unsigned long long>(bass_test::outputFigures().holes));
        });
        EXPECT_EQ(run.exitCode, 0);
        size_t h = run.err.find("holes ");
        holes = h == std::string::npos ? -1 : std::atol(run.err.c_str() + h + 6);
        EXPECT_EQ(run.err.find("BASS"), std::string::npos) << run.err;
        return readRawSamples(raw);
    }

    std::string dir;
    long holes = -1;  // gaps skipped in the last recording
};

bool allZero(const std::vector<int16_t>& s, size_t from, size_t to) {
    return std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to),
                       [](int16_t v) { return v == 0; });
}

// Where the whole of `expected` stands in `recorded`, sample for sample; -1 when nowhere. The
// first samples may also stand earlier, where the stream played briefly before its move.
long findWhole(const std::vector<int16_t>& recorded, const std::vector<int16_t>& expected) {
    for (long at = findSamples(recorded, expected, 256, 2); at >= 0;
         at = findSamples(recorded, expected, 256, 2, static_cast<size_t>(at) + 2)) {
        if (at + expected.size() <= recorded.size() &&
            std::equal(expected.begin(), expected.end(), recorded.begin() + at))
            return at;
    }
    return -1;
}

TEST_F(MusicPlaybackTest, PlaysTheDecodedFileSampleForSampleFromTheStartPosition) {
    std::string ogg = dir + "/long.ogg";
    ASSERT_TRUE(writeOgg(ogg, testTune(3 * kRate, 2, kRate), 2, kRate));
    std::vector<int16_t> reference = decodeWithOggdec(ogg);
    ASSERT_EQ(reference.size(), 3u * kRate * 2);

    for (double start : {0.0, 1.5}) {
        SCOPED_TRACE(start);
        std::vector<int16_t> expected(reference.begin() + musicBytePosition(start) / 2, reference.end());
        std::vector<int16_t> recorded = record(ogg, start);
        long at = findWhole(recorded, expected);
        ASSERT_GE(at, 0) << "the sound from the start position is not in the output";
        // After the end of the file, silence.
        EXPECT_TRUE(allZero(recorded, at + expected.size(), recorded.size()));
        EXPECT_GT(recorded.size(), at + expected.size());
        // Before it, silence, and perhaps the file's very beginning: the stream starts playing
        // before it is moved, and on a busy machine a buffer may go out in between.
        long head = findSamples(recorded, reference, 256, 2);
        if (head < 0 || head >= at) {
            EXPECT_TRUE(allZero(recorded, 0, at));
        } else {
            EXPECT_TRUE(allZero(recorded, 0, head));
            EXPECT_TRUE(std::equal(recorded.begin() + head, recorded.begin() + at, reference.begin()));
            EXPECT_LE(at - head, 2 * 4096);
        }
    }
}

TEST_F(MusicPlaybackTest, ConvertsAMonoFileAtHalfTheRate) {
    // One second of 441 Hz at 22050 Hz mono must sound as one second of 441 Hz in stereo.
    std::string ogg = dir + "/long.ogg";
    ASSERT_TRUE(writeOgg(ogg, sineTone(22050, 1, 22050, 441.0), 1, 22050));
    std::vector<int16_t> recorded = record(ogg, 0.0);
    ASSERT_FALSE(recorded.empty());

    size_t first = 0, last = 0;
    for (size_t i = 0; i < recorded.size(); ++i)
        if (std::abs(recorded[i]) > 1000) {
            if (!first) first = i;
            last = i;
        }
    double seconds = static_cast<double>(last - first) / 2 / kRate;
    EXPECT_NEAR(seconds, 1.0, 0.01);

    int crossings = 0, peak = 0;
    bool channelsAgree = true;
    for (size_t i = first; i + 2 <= last; i += 2) {
        if ((recorded[i] < 0) != (recorded[i + 2] < 0)) ++crossings;
        peak = std::max(peak, std::abs(static_cast<int>(recorded[i])));
        channelsAgree = channelsAgree && recorded[i] == recorded[i + 1];
    }
    EXPECT_TRUE(channelsAgree);
    EXPECT_NEAR(crossings, 2 * 441, 10);
    EXPECT_NEAR(peak, 0.6 * 32767, 0.1 * 32767);
}

TEST_F(MusicPlaybackTest, SurroundFileSoundsEachChannelOnItsSide) {
    // Half a second of 5.1 (Vorbis order: front left, centre, front right, rear left, rear
    // right, low frequency) with only the front left sounding: it is heard on the left only.
    const int frames = kRate / 2, channels = 6;
    std::vector<int16_t> front = sineTone(frames, 1, kRate, 441.0), surround(static_cast<size_t>(frames) * channels, 0);
    for (int f = 0; f < frames; ++f) surround[static_cast<size_t>(f) * channels] = front[f];
    std::string ogg = dir + "/long.ogg";
    ASSERT_TRUE(writeOgg(ogg, surround, channels, kRate));
    std::vector<int16_t> recorded = record(ogg, 0.0);
    int left = 0, right = 0;
    for (size_t i = 0; i + 1 < recorded.size(); i += 2) {
        left = std::max(left, std::abs(static_cast<int>(recorded[i])));
        right = std::max(right, std::abs(static_cast<int>(recorded[i + 1])));
    }
    // The left side is the mean of its three channels (front left, centre, rear left).
    EXPECT_NEAR(left, 0.6 * 32767 / 3, 0.05 * 32767);
    EXPECT_LT(right, 0.02 * 32767);
}

TEST_F(MusicPlaybackTest, ConvertedFileStartsAtTheOutputPosition) {
    // Two seconds at 22050 Hz mono, a new pitch every half second; from 1.5 s only the last
    // pitch sounds, for half a second.
    std::vector<int16_t> tune;
    for (double hz : {300.0, 500.0, 700.0, 900.0}) {
        std::vector<int16_t> part = sineTone(11025, 1, 22050, hz);
        tune.insert(tune.end(), part.begin(), part.end());
    }
    std::string ogg = dir + "/long.ogg";
    ASSERT_TRUE(writeOgg(ogg, tune, 1, 22050));
    std::vector<int16_t> recorded = record(ogg, 1.5);

    size_t first = 0, last = 0;
    for (size_t i = 0; i < recorded.size(); ++i)
        if (std::abs(recorded[i]) > 1000) {
            if (!first) first = i;
            last = i;
        }
    ASSERT_LT(first, last);
    // At most one buffer of the beginning may sound before the move.
    double seconds = static_cast<double>(last - first) / 2 / kRate;
    EXPECT_GT(seconds, 0.49);
    EXPECT_LT(seconds, 0.5 + 4096.0 / kRate + 0.01);
    int crossings = 0;
    for (size_t i = last - 2 * kRate * 45 / 100; i + 2 <= last; i += 2)
        if ((recorded[i] < 0) != (recorded[i + 2] < 0)) ++crossings;
    EXPECT_NEAR(crossings, 2 * 900 * 0.45, 10);
}

TEST_F(MusicPlaybackTest, DamagedFilesPlayWhatCanBeDecoded) {
    std::string full = dir + "/full.ogg";
    ASSERT_TRUE(writeOgg(full, testTune(4 * kRate, 2, kRate), 2, kRate));
    std::vector<uint8_t> bytes = readBytes(full);
    ASSERT_GT(bytes.size(), 10000u);

    // Cut after 60 %, and garbage in the middle (a gap, skipped): the output is what an
    // independent decoder makes of the same file, then silence.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() * 6 / 10);
    std::vector<uint8_t> broken = bytes;
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) broken[i] = static_cast<uint8_t>(i * 37);
    for (const auto& [name, content] : {std::pair{"cut.ogg", cut}, std::pair{"broken.ogg", broken}}) {
        SCOPED_TRACE(name);
        std::string path = dir + "/" + name;
        ASSERT_TRUE(writeBytes(path, content));
        std::vector<int16_t> expected = decodeWithOggdec(path);
        ASSERT_GT(expected.size(), 4u * kRate * 2 / 5);
        std::vector<int16_t> recorded = record(path, 0.0);
        long at = findWhole(recorded, expected);
        ASSERT_GE(at, 0) << "the decodable sound is not in the output";
        EXPECT_TRUE(allZero(recorded, at + expected.size(), recorded.size()));
        if (content == broken) {
            EXPECT_GT(holes, 0);
        }
    }
}

TEST_F(MusicPlaybackTest, ShutdownFadesTheMusicOut) {
    std::string ogg = dir + "/long.ogg";
    ASSERT_TRUE(writeOgg(ogg, sineTone(3 * kRate, 2, kRate, 200.0), 2, kRate));
    std::string raw = dir + "/out.raw";
    ChildRun run = runInChild([&] {
        recordOutputTo(raw, true);
        const MusicPlayer music(nullptr, ogg.c_str(), 0.0);
        // The program shuts down in the middle of the music.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    ASSERT_EQ(run.exitCode, 0);
    std::vector<int16_t> recorded = readRawSamples(raw);
    long last = -1;
    for (long i = static_cast<long>(recorded.size()) - 1; i >= 0 && last < 0; --i)
        if (recorded[static_cast<size_t>(i)] != 0) last = i;
    ASSERT_GT(last, 2 * 2000) << "the music did not play";
    EXPECT_LT(last / 2, 3 * kRate * 9 / 10) << "the music played to its end";
    // Full scale shortly before the end, near zero in the last 2 ms, and then silence.
    int before = 0, lastMs = 0;
    for (long i = last - 2 * 2000; i < last - 2 * 1000; ++i) before = std::max(before, std::abs(static_cast<int>(recorded[i])));
    for (long i = last - 2 * 88; i <= last; ++i) lastMs = std::max(lastMs, std::abs(static_cast<int>(recorded[i])));
    EXPECT_GT(before, 15000);
    EXPECT_LT(lastMs, 4000);
}

}  // namespace
