// The one music decoder on chained files: a link in the first link's format goes on as the
// same sound; a link of another rate or channel count ends the sound where it begins. A file
// held in memory decodes as the same file on disk does, and a file refused says why. A damaged
// file never gives more than the length it reports.
#include "music_decoder.h"

#include "audio_test_support.h"
#include "ogg_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

// Everything the decoder gives from its position on, in the file's own channels.
std::vector<int16_t> readToEnd(MusicDecoder& decoder) {
    std::vector<int16_t> all, piece(1000 * static_cast<size_t>(decoder.channels()));
    while (size_t got = decoder.read(piece.data(), 1000, decoder.channels()))
        all.insert(all.end(), piece.begin(), piece.begin() + static_cast<long>(got * decoder.channels()));
    return all;
}

TEST(MusicDecoderChain, ALinkOfAnotherRateOrChannelCountEndsTheSound) {
    struct Case {
        const char* second;  // the second link's format
        int rate, channels;
        bool continues;
    };
    const Case cases[] = {
        {"the same format", kRate, 2, true},
        {"another rate", kRate / 2, 2, false},
        {"another channel count", kRate, 1, false},
    };
    ScratchDir dir;
    const std::string first = dir.path("first.ogg");
    ASSERT_TRUE(encodeOggVorbis(first.c_str(), testTune(kRate, 2, kRate).data(), kRate, 2, kRate));
    MusicDecoder alone(first.c_str());
    const std::vector<int16_t> firstSound = readToEnd(alone);
    ASSERT_EQ(firstSound.size(), 2u * kRate);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        // Half a second in the second link's format, under a serial number of its own.
        const std::string second = dir.path("second.ogg"), chained = dir.path("chained.ogg");
        const int frames = c.rate / 2;
        ASSERT_TRUE(encodeOggVorbis(second.c_str(), testTune(frames, c.channels, c.rate).data(), frames,
                                    c.channels, c.rate, 0.5f, kOggSerial + 1));
        std::vector<uint8_t> bytes = readBytes(first), more = readBytes(second);
        bytes.insert(bytes.end(), more.begin(), more.end());
        ASSERT_TRUE(writeBytes(chained, bytes));

        std::vector<int16_t> expected = firstSound;
        if (c.continues) {
            MusicDecoder secondAlone(second.c_str());
            const std::vector<int16_t> secondSound = readToEnd(secondAlone);
            expected.insert(expected.end(), secondSound.begin(), secondSound.end());
        }
        MusicDecoder decoder(chained.c_str());
        ASSERT_TRUE(decoder.ok());
        EXPECT_EQ(decoder.rate(), kRate);
        EXPECT_EQ(decoder.channels(), 2);
        EXPECT_EQ(decoder.frames(), static_cast<int64_t>(expected.size() / 2));
        EXPECT_EQ(decoder.links(), 2);
        EXPECT_EQ(decoder.linksCut(), c.continues ? 0 : 1);
        EXPECT_EQ(readToEnd(decoder), expected);
        // A frame inside the second link is a moment of the sound only when the link goes on.
        EXPECT_EQ(decoder.seek(kRate + 100), c.continues);
        const std::vector<int16_t> rest = readToEnd(decoder);
        EXPECT_EQ(rest, std::vector<int16_t>(expected.begin() + std::min<size_t>(expected.size(), 2 * (kRate + 100)),
                                             expected.end()));
    }
}

TEST(MusicDecoderMemory, DecodesAsTheFileDoesAndARefusedFileSaysWhy) {
    ScratchDir dir;
    const std::string good = dir.path("good.ogg"), nine = dir.path("nine.ogg");
    ASSERT_TRUE(encodeOggVorbis(good.c_str(), testTune(kRate, 2, kRate).data(), kRate, 2, kRate));
    ASSERT_TRUE(encodeOggVorbis(nine.c_str(), testTune(kRate / 4, 9, kRate).data(), kRate / 4, 9, kRate));
    const std::vector<uint8_t> goodBytes = readBytes(good);
    MusicDecoder fromFile(good.c_str()), fromMemory(goodBytes.data(), goodBytes.size());
    ASSERT_TRUE(fromMemory.ok()) << fromMemory.error();
    EXPECT_EQ(fromMemory.error(), "");
    ASSERT_TRUE(fromMemory.seek(kRate / 2));
    ASSERT_TRUE(fromFile.seek(kRate / 2));
    EXPECT_EQ(readToEnd(fromMemory), readToEnd(fromFile));

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<uint8_t> halfHeader(goodBytes.begin(), goodBytes.begin() + 40);
    const Case cases[] = {
        {"random bytes", std::vector<uint8_t>(5000, 0x5A), "not Ogg Vorbis"},
        {"an empty file", {}, "not Ogg Vorbis"},
        {"a header cut short", halfHeader, "not Ogg Vorbis"},
        {"nine channels", readBytes(nine), "9 channels: at most 8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MusicDecoder decoder(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(decoder.ok());
        EXPECT_EQ(decoder.error(), c.error);
        int16_t sample[2];
        EXPECT_EQ(decoder.read(sample, 1, 2), 0u);
    }
    EXPECT_EQ(MusicDecoder(dir.path("missing.ogg").c_str()).error(), "cannot be opened as a file");
}

// A chain whose links were damaged (found by the fuzz target): libvorbisfile reports no length
// for it (0 frames) yet decodes sound from it, and a player counting on that length would run
// past the end of its sound.
TEST(MusicDecoderDamaged, NeverGivesMoreThanTheLengthItReports) {
    const std::vector<uint8_t> bytes =
        readBytes(std::string(std::getenv("DEMO_SOURCE_DIR")) + "/tests/platform/data/damaged_chain.ogg");
    ASSERT_FALSE(bytes.empty());
    MusicDecoder decoder(bytes.data(), bytes.size());
    ASSERT_TRUE(decoder.ok()) << decoder.error();
    EXPECT_EQ(static_cast<int64_t>(readToEnd(decoder).size() / decoder.channels()), decoder.frames());
}

}  // namespace
