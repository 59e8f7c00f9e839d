// The music player's start-up steps: byte positions, and the messages (and their order) for
// bad files and a missing audio output, after which the program carries on.
#include "music_player.h"

#include "gl_window.h"

#include "audio_test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

TEST(MusicBytePosition, IsTruncatedBytesOfCdSoundWrappedTo32Bits) {
    struct Case {
        double seconds;
        uint64_t bytes;
    };
    const Case cases[] = {
        {0.0, 0},
        {1.5, 264600},
        {0.00001, 1},             // 1.764 bytes, truncated
        {30.0, 5292000},
        {24347.0, 4294810800u},   // the last whole second below 2^32 bytes
        {24348.0, 19904},         // 4294987200 wraps
        {24347.9, 2264},
        {100000.5, 460219016},    // wraps more than once
    };
    for (const Case& c : cases) EXPECT_EQ(musicBytePosition(c.seconds), c.bytes) << c.seconds;
}

// Runs the three steps on `file` in a child, with the audio driver `driver`, then writes
// "carried on" as the rest of the program would go on. Returns standard error.
std::string startMusicInChild(const std::string& dir, const char* file, const char* driver) {
    ChildRun run = runInChild([&] {
        setenv("SDL_AUDIODRIVER", driver, 1);
        if (chdir(dir.c_str()) != 0) return;
        const MusicPlayer music(nullptr, file, 0.0);
        std::fprintf(stderr, "carried on\n");
    });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Only our own lines: audio back ends may add their own complaints.
    std::string ours;
    for (size_t at = 0, end; at < run.err.size(); at = end + 1) {
        end = run.err.find('\n', at);
        if (end == std::string::npos) end = run.err.size();
        std::string line = run.err.substr(at, end - at);
        if (line.rfind("BASS", 0) == 0 || line == "carried on") ours += line + "\n";
    }
    return ours;
}

class MusicStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTempDir();
        ASSERT_TRUE(writeOgg(dir + "/long.ogg", testTune(22050, 2, 44100), 2, 44100));
    }
    void TearDown() override { removeTempDir(dir); }
    std::string dir;
};

TEST_F(MusicStartTest, PlayableFileShowsNoMessage) {
    EXPECT_EQ(startMusicInChild(dir, "long.ogg", "dummy"), "carried on\n");
}

TEST_F(MusicStartTest, UnplayableFileShowsFileNotFoundThenCanNotPlay) {
    std::vector<uint8_t> good = readBytes(dir + "/long.ogg");
    ASSERT_GT(good.size(), 200u);
    ASSERT_TRUE(writeBytes(dir + "/empty.ogg", {}));
    ASSERT_TRUE(writeBytes(dir + "/text.ogg", std::vector<uint8_t>(4000, 'x')));
    ASSERT_TRUE(writeBytes(dir + "/header_cut.ogg", std::vector<uint8_t>(good.begin(), good.begin() + 100)));
    ASSERT_EQ(mkdir((dir + "/folder.ogg").c_str(), 0755), 0);
    // A Vorbis stream whose first page lost its capture pattern.
    std::vector<uint8_t> noCapture = good;
    noCapture[0] = 'X';
    ASSERT_TRUE(writeBytes(dir + "/no_capture.ogg", noCapture));

    const char* expected =
        "BASS: BASS error, file not found?\n"
        "BASS: BASS error, can not play stream?\n"
        "carried on\n";
    for (const char* file : {"missing.ogg", "empty.ogg", "text.ogg", "header_cut.ogg",
                             "folder.ogg", "no_capture.ogg"})
        EXPECT_EQ(startMusicInChild(dir, file, "dummy"), expected) << file;
}

TEST_F(MusicStartTest, NoAudioOutputShowsBassErrorFirst) {
    const char* expected =
        "BASS: BASS error\n"
        "BASS: BASS error, file not found?\n"
        "BASS: BASS error, can not play stream?\n"
        "carried on\n";
    EXPECT_EQ(startMusicInChild(dir, "long.ogg", "no_such_driver"), expected);
    // ALSA is there but finds no sound card on a machine without one.
    struct stat st;
    if (stat("/dev/snd", &st) != 0) {
        EXPECT_EQ(startMusicInChild(dir, "long.ogg", "alsa"), expected);
    }
}

TEST_F(MusicStartTest, WindowStartsMusicInOrderEvenWithoutAWindow) {
    // No display: the window is never made, and startMusic still runs the three steps on
    // the empty handle.
    ChildRun run = runInChild([&] {
        unsetenv("DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
        if (chdir(dir.c_str()) != 0) return;
        GLWindow window(800, 600, 32, false, "Demo");
        const MusicPlayer music = window.startMusic("missing.ogg", 0.0f);
        std::fprintf(stderr, "carried on\n");
    });
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.err.find("BASS: BASS error\n"
                           "BASS: BASS error, file not found?\n"
                           "BASS: BASS error, can not play stream?\n"
                           "carried on\n"),
              std::string::npos)
        << run.err;
}

}  // namespace
