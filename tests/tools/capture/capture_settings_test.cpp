// The capture's command line, its frame and sample arithmetic, the letterbox, and the
// encoder's arguments for each kind of file.
#include "capture_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Puts the program's name in front, as main() would receive it. The list is a copy, so the
// caller's stays as it was. No null pointer follows the last word, so the parser must go by the
// count.
bool parse(std::vector<const char*> args, CaptureSettings& s, std::string& error) {
    args.insert(args.begin(), "demo-capture");
    bool help = false;
    return parseCaptureArgs(static_cast<int>(args.size()), args.data(), s, error, help);
}

// True when the words of `run` stand next to each other in that order, which ties an option to its
// value: "-crf" and "20" far apart do not match.
bool has(const std::vector<std::string>& command, const std::vector<std::string>& run) {
    return std::search(command.begin(), command.end(), run.begin(), run.end()) != command.end();
}

}  // namespace

TEST(CaptureSettings, ReadsTheCommandLineAndRejectsWhatItCannotMake) {
    CaptureSettings s;
    std::string error;
    // The capital extension shows that case does not matter; the values below are the defaults,
    // and 90 s at 60 frames a second make 5400 frames.
    ASSERT_TRUE(parse({"out.MP4"}, s, error)) << error;
    EXPECT_EQ(s.container, Container::Mp4);
    EXPECT_EQ(s.fps, 60);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.height, 600);
    EXPECT_EQ(s.supersample, 1);
    EXPECT_EQ(captureFrames(s).first, 0);
    EXPECT_EQ(captureFrames(s).count, 5400);

    CaptureSettings t;
    // Options stand on both sides of the file name here, so the order of the words must not
    // matter.
    ASSERT_TRUE(parse({"--size", "1920x1080", "a.mkv", "--fps", "30", "--from", "29.9", "--to",
                       "31", "--data", "d", "--lossless", "--supersample", "4"}, t, error)) << error;
    EXPECT_EQ(t.supersample, 4);
    EXPECT_EQ(t.container, Container::Mkv);
    EXPECT_EQ(t.width, 1920);
    EXPECT_TRUE(t.lossless);
    EXPECT_EQ(t.dataDir, "d");
    // 29.9 × 30 is 896.9999… in doubles: still frame 897, up to 930 excluded.
    EXPECT_EQ(captureFrames(t).first, 897);
    // The end is 31 × 30 = 930, and 930 - 897 leaves 33 frames.
    EXPECT_EQ(captureFrames(t).count, 33);

    // Several entries sit just past a limit: 52 for H.264's CRF, 64 for VP9's, 5 for
    // supersampling. From 50.01 to 50.015 at 60 frames a second is 3000.6 to 3000.9, with no whole
    // frame inside. "nan" compares false with every bound, and 1e400 is too large for a double.
    const std::vector<std::vector<const char*>> bad = {
        {},
        {"a.avi"},
        {"a.mp4", "b.mp4"},
        {"a.mp4", "--fps"},
        {"a.mp4", "--fps", "0"},
        {"a.mp4", "--fps", "24.5"},
        {"a.mp4", "--size", "800"},
        {"a.mp4", "--size", "8x6"},
        {"a.mp4", "--size", "801x600"},  // H.264 needs even sides
        {"a.mp4", "--supersample", "0"},
        {"a.mp4", "--supersample", "5"},
        {"a.mp4", "--supersample", "2.5"},
        {"a.mp4", "--size", "4098x3000", "--supersample", "4"},  // 16392 drawn: past llvmpipe's largest
        {"a.mp4", "--from", "-1"},
        {"a.mp4", "--to", "90.5"},
        {"a.mp4", "--from", "50.01", "--to", "50.015"},  // no frame starts in between
        {"a.mp4", "--crf", "52"},
        {"a.webm", "--crf", "64"},
        {"a.mkv", "--crf", "10", "--lossless"},
        {"a.mp4", "--lossless"},
        {"a.mp4", "--data", ""},
        {"a.mp4", "--bogus"},
        {"a.mp4", "--from", "nan"},
        {"a.mp4", "--to", "1e400"},
    };
    for (const auto& args : bad) {
        CaptureSettings u;
        std::string why;
        // back() must not be called on the empty list, hence the placeholder.
        EXPECT_FALSE(parse(args, u, why)) << (args.empty() ? "(none)" : args.back());
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(why.find('\n'), std::string::npos);
    }
    // An unknown option is named as one; a bad number names its option and its text.
    const struct {
        std::vector<const char*> args;
        const char* error;
    } worded[] = {
        {{"a.mp4", "--bogus"}, "unknown option --bogus"},
        {{"a.mp4", "--fps", "nan"}, "--fps: nan is not a whole number from 1 to 240"},
        {{"a.mp4", "--from", "inf"}, "--from: inf is not a time from 0 to 90"},
        {{"a.mp4", "--fps"}, "--fps needs a value"},
    };
    for (const auto& w : worded) {
        CaptureSettings u;
        std::string why;
        EXPECT_FALSE(parse(w.args, u, why));
        // The whole message is compared, so a change of wording in the parser has to be made here
        // too.
        EXPECT_EQ(why, w.error);
    }
    // An option given twice takes its last value.
    CaptureSettings twice;
    ASSERT_TRUE(parse({"a.mp4", "--fps", "30", "--fps", "24"}, twice, error)) << error;
    EXPECT_EQ(twice.fps, 24);
    CaptureSettings odd, webm;
    // The other side of two refusals above: odd sides pass when the codec is not H.264, and 63 is
    // the last CRF that WebM takes.
    EXPECT_TRUE(parse({"a.mkv", "--lossless", "--size", "801x601"}, odd, error)) << error;
    EXPECT_TRUE(parse({"a.webm", "--crf", "63"}, webm, error)) << error;
}

TEST(CaptureSettings, TheSampleUnderFrameKIsAtKOverFps) {
    EXPECT_EQ(sampleAtFrame(0, 60, 44100), 0);
    EXPECT_EQ(sampleAtFrame(1, 60, 44100), 735);
    // The frame just past the end maps to the end of the sound, so pictures and sound have the
    // same length.
    EXPECT_EQ(sampleAtFrame(5400, 60, 44100), 90 * 44100);
    EXPECT_EQ(sampleAtFrame(1, 24, 44100), 1838);  // 1837.5 rounds up
    EXPECT_EQ(sampleAtFrame(1, 30, 48000), 1600);
    // 25 frames a second give 2250 frames, so 2249 is the last: 2249 × 1764 samples.
    EXPECT_EQ(sampleAtFrame(2249, 25, 44100), 3967236);  // no overflow near the end
}

TEST(CaptureSettings, TheFourThreeViewIsCentredBetweenBars) {
    struct Case {
        int width, height;
        Viewport view;
    };
    // The view takes the full width or height and halves the rest: 1080 × 4 / 3 = 1440 leaves
    // (1920 - 1440) / 2 = 240 at each side, and 600 × 3 / 4 = 450 leaves 175 above and below. For
    // 801 the height of 600.75 rounds to 601, so no bar appears.
    const Case cases[] = {
        {800, 600, {0, 0, 800, 600}},
        {1440, 1080, {0, 0, 1440, 1080}},
        {1920, 1080, {240, 0, 1440, 1080}},
        {600, 800, {0, 175, 600, 450}},
        {1366, 768, {171, 0, 1024, 768}},
        {801, 601, {0, 0, 801, 601}},  // 4:3 to the nearest pixel
    };
    for (const Case& c : cases) {
        const Viewport v = pictureViewport(c.width, c.height);
        EXPECT_EQ(v.x, c.view.x) << c.width << "x" << c.height;
        EXPECT_EQ(v.y, c.view.y) << c.width << "x" << c.height;
        EXPECT_EQ(v.width, c.view.width) << c.width << "x" << c.height;
        EXPECT_EQ(v.height, c.view.height) << c.width << "x" << c.height;
    }
}

TEST(CaptureSettings, TheFileNamesTheCodecs) {
    struct Case {
        std::vector<const char*> args;
        std::vector<std::vector<std::string>> expected;
    };
    // Each inner list is looked for by itself, so the order between the lists is free. A list
    // needs at least two words, because the failure message reads the first two.
    const Case cases[] = {
        {{"a.mp4"}, {{"-c:v", "libx264", "-preset", "veryfast"}, {"-crf", "20"}, {"-c:a", "aac"}, {"-f", "mp4"}}},
        {{"a.mkv", "--crf", "30"}, {{"-c:v", "libx264"}, {"-crf", "30"}, {"-f", "matroska"}}},
        {{"a.webm"}, {{"-c:v", "libvpx-vp9"}, {"-crf", "32"}, {"-c:a", "libvorbis"}, {"-f", "webm"}}},
        {{"a.mkv", "--lossless"}, {{"-c:v", "ffv1"}, {"-c:a", "flac"}, {"-f", "matroska"}}},
    };
    for (const Case& c : cases) {
        CaptureSettings s;
        std::string error;
        ASSERT_TRUE(parse(c.args, s, error)) << error;
        // 44100 is the sample rate, 2 the channels and 3 the descriptor that the sound is read
        // from, hence pipe:3 below; the pictures come on standard input.
        const std::vector<std::string> command = encoderCommand(s, "/x/tmp.part", 44100, 2, 3);
        EXPECT_EQ(command.front(), "ffmpeg");
        // The output name ends in .part, from which ffmpeg could not tell the format, so the
        // command has to name it with -f.
        EXPECT_EQ(command.back(), "/x/tmp.part");
        // Raw pictures carry no header, so size and rate must stand before the -i they describe.
        EXPECT_TRUE(has(command, {"-s", "800x600", "-framerate", "60", "-i", "pipe:0"}));
        EXPECT_TRUE(has(command, {"-ar", "44100", "-ac", "2", "-i", "pipe:3"}));
        for (const auto& run : c.expected) EXPECT_TRUE(has(command, run)) << c.args[0] << " " << run[0] << " " << run[1];
    }
}
