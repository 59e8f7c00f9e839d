// The Windows build (demo-windows.zip, unpacked as a user would) run under Wine on a real X
// server with switchable display modes and a private sound server: the window, the display
// mode during and after the run, what it showed, what it played, a missing mesh file, and a
// maker's release of their own files. Each test has its own Xorg, PulseAudio daemon and Wine
// prefix.
#include "audio_test_support.h"
#include "demo_process.h"
#include "makers_folder.h"
#include "pulse_server.h"
#include "wine_prefix.h"
#include "xorg_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kFrameBytes = 4;  // 16-bit stereo

std::string windowsZip() {
    const char* z = std::getenv("DEMO_WINDOWS_ZIP");
    return z ? z : DEMO_WINDOWS_ZIP_PATH;
}

// Runs a program to its end, output discarded; true when it exited with status 0.
bool run(const std::vector<std::string>& args) {
    ChildProcess child(args);
    return child.wait() && child.status() == 0;
}

// With DEMO_TEST_SHOTS=DIR, a screenshot is also kept as DIR/<name>.ppm for a look.
void keepShot(const std::vector<uint8_t>& rgb, int width, int height, const char* name) {
    const char* dir = std::getenv("DEMO_TEST_SHOTS");
    if (!dir || rgb.empty()) return;
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    writeBytes(std::string(dir) + "/" + name + ".ppm", bytes);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// One demo.exe under Wine: the servers, the prefix and the unpacked zip.
struct WineDemo {
    XorgServer xorg{std::string(std::getenv("DEMO_SOURCE_DIR")) + "/tests/support/xorg_dummy.conf"};
    PulseServer pulse;
    WinePrefix prefix{xorg.display()};
    std::string zip = windowsZip();
    ScratchDir unpacked;
    std::string folder = unpacked.path("demo");
    std::unique_ptr<DemoProcess> process;

    // Servers, prefix and files ready; false (with the reason on record) otherwise.
    bool ready() {
        EXPECT_TRUE(xorg.ok()) << "no Xorg with the dummy driver";
        EXPECT_TRUE(pulse.ok()) << "no PulseAudio daemon";
        EXPECT_TRUE(prefix.ok()) << "wineboot failed";
        EXPECT_TRUE(std::filesystem::exists(zip)) << zip << " is missing: run scripts/build-windows.sh";
        if (!xorg.ok() || !pulse.ok() || !prefix.ok() || !std::filesystem::exists(zip)) return false;
        return run({"unzip", "-q", zip, "-d", unpacked.dir()}) &&
               std::filesystem::exists(folder + "/demo.exe");
    }

    void start(std::map<std::string, std::string> env = {}) {
        for (const auto& kv : prefix.environment()) env.insert(kv);
        for (const auto& kv : pulse.clientEnvironment()) env.insert(kv);
        env["DISPLAY"] = xorg.display();
        process = std::make_unique<DemoProcess>("/usr/bin/wine", folder, env,
                                                std::vector<std::string>{"demo.exe"});
    }

    // Waits for the first drawn frame: the intro's bright centre on the screen. Returns the
    // seconds since start at that moment, or a negative number when none came in time.
    double waitForFirstFrame(double seconds) {
        while (process->secondsSinceStart() < seconds) {
            int w = 0, h = 0;
            std::vector<uint8_t> shot = process->screenshot(&w, &h);
            if (w == 800 && h == 600 && litShare(shot, w, 300, 200, 500, 400) > 0.02)
                return process->secondsSinceStart();
            usleep(200000);
        }
        return -1.0;
    }

    void sleepUntil(double secondsSinceStart) {
        while (process->secondsSinceStart() < secondsSinceStart) usleep(50000);
    }
};

// How a recording relates to the decoded file, frame by frame: the recording is walked in
// step with the file; silent frames that the file does not have (an output that ran dry) are
// set aside, and any other difference is looked for nearby in the file.
struct PlaybackMatch {
    long matched = 0;         // recorded frames equal to the file's frame at that point
    long silenceAdded = 0;    // silent frames in the recording that the file does not have
    long skipped = 0;         // file frames that never sounded
    long repeated = 0;        // file frames that sounded twice
    long foreign = 0;         // audible recorded frames that are not the file's at all
    bool startsAtFileStart = false;
    // Over the audible recorded frames, each against the file's frame it stands for.
    double signalEnergy = 0, noiseEnergy = 0;
    double snrDb() const {
        return noiseEnergy > 0 ? 10.0 * std::log10(signalEnergy / noiseEnergy) : 999.0;
    }
};

double energy(uint32_t frame) {
    double l = static_cast<int16_t>(frame & 0xFFFF), r = static_cast<int16_t>(frame >> 16);
    return l * l + r * r;
}

double difference(uint32_t a, uint32_t b) {
    double l = static_cast<int16_t>(a & 0xFFFF) - static_cast<int16_t>(b & 0xFFFF);
    double r = static_cast<int16_t>(a >> 16) - static_cast<int16_t>(b >> 16);
    return l * l + r * r;
}

PlaybackMatch matchPlayback(const std::vector<uint32_t>& rec, const std::vector<uint32_t>& file) {
    PlaybackMatch m;
    size_t r = 0, f = 0;
    while (r < rec.size() && rec[r] == 0) ++r;
    while (f < file.size() && file[f] == 0) ++f;
    m.startsAtFileStart = r < rec.size() && f < file.size() && rec[r] == file[f];
    constexpr size_t kProbe = 16;
    while (r < rec.size() && f < file.size()) {
        if (rec[r] == file[f]) {
            m.signalEnergy += energy(file[f]);
            ++m.matched, ++r, ++f;
            continue;
        }
        if (rec[r] == 0) {
            ++m.silenceAdded, ++r;
            continue;
        }
        // Find the next kProbe recorded frames in the file, near the expected place.
        if (r + kProbe > rec.size()) break;
        size_t lo = f > 44100 ? f - 44100 : 0, hi = std::min(file.size() - kProbe, f + 10 * 44100);
        size_t found = SIZE_MAX;
        for (size_t q = lo; q <= hi && found == SIZE_MAX; ++q)
            if (std::equal(rec.begin() + r, rec.begin() + r + kProbe, file.begin() + q)) found = q;
        if (found == SIZE_MAX) {
            m.signalEnergy += energy(file[f]);
            m.noiseEnergy += difference(rec[r], file[f]);
            ++m.foreign, ++r;
        } else if (found > f) {
            m.skipped += found - f;
            f = found;
        } else {
            m.repeated += f - found;
            f = found;
        }
    }
    return m;
}

std::vector<uint32_t> frames(const std::string& path) {
    std::vector<uint8_t> bytes = readBytes(path);
    std::vector<uint32_t> out(bytes.size() / kFrameBytes);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                 static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
    return out;
}

TEST(DemoUnderWine, FullRunShowsBothScenesPlaysTheMusicAndGivesTheDesktopItsModeBack) {
    WineDemo demo;
    ASSERT_TRUE(demo.ready());
    EXPECT_EQ(demo.xorg.mode(), "1280x1024") << "the desktop's own mode";
    ScratchDir audio;
    ASSERT_TRUE(demo.pulse.startRecording(audio.path("heard.raw")));
    demo.start({{"DEMO_STATS", "1"}});
    ASSERT_TRUE(demo.process->started());

    WindowInfo w;
    ASSERT_TRUE(demo.process->findWindow("Demo", 120.0, &w)) << demo.process->err();
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    const double first = demo.waitForFirstFrame(demo.process->secondsSinceStart() + 120.0);
    ASSERT_GT(first, 0.0) << "no frame drawn; " << demo.process->err();
    EXPECT_EQ(demo.xorg.mode(), "800x600") << "the demo's mode while it runs";

    int sw = 0, sh = 0;
    demo.sleepUntil(first + 5.0);
    std::vector<uint8_t> intro = demo.process->screenshot(&sw, &sh);
    std::vector<uint8_t> main = demo.process->brightestScreenshot(first + 40.0, 6, &sw, &sh);
    ASSERT_EQ(sw, 800);
    ASSERT_EQ(sh, 600);
    keepShot(intro, sw, sh, "wine-intro");
    keepShot(main, sw, sh, "wine-main");
    expectIntroThenMainScene(intro, main);

    // The timeline ends 90 s after the first frame; Wine's start and end get generous slack.
    ASSERT_TRUE(demo.process->waitExit(first + 90.0 + 60.0 - demo.process->secondsSinceStart()));
    EXPECT_GE(demo.process->runSeconds() - first, 90.0 - 2.0);
    EXPECT_EQ(demo.process->status(), 0);
    EXPECT_GE(demo.xorg.waitForMode("1280x1024", 10.0), 0.0)
        << "the desktop's mode after the run: " << demo.xorg.mode();
    const std::string err = demo.process->err();
    EXPECT_EQ(err.find("BASS"), std::string::npos) << err;
    EXPECT_EQ(err.find("GLWindow"), std::string::npos) << err;
    EXPECT_NE(demo.process->out().find("frames: intro "), std::string::npos);

    // What was heard is the file as oggdec decodes it: Wine hands 44100 Hz 16-bit stereo to the
    // sound server unchanged, sample for sample. But on a busy machine Wine's sound output runs
    // dry now and then: it then adds silence, and around some of those moments drops a little of
    // the music or changes a few frames. So: nearly all of the music, in order, from its start,
    // at least 40 dB above whatever differs.
    usleep(500000);
    demo.pulse.stopRecording();
    ASSERT_TRUE(run({"oggdec", "-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o",
                     audio.path("decoded.raw"), demo.folder + "/long.ogg"}));
    PlaybackMatch m = matchPlayback(frames(audio.path("heard.raw")), frames(audio.path("decoded.raw")));
    std::printf("heard %.2f s of the music sample for sample; %.2f s of silence added by "
                "underruns; %ld frames skipped, %ld repeated, %ld foreign\n",
                m.matched / 44100.0, m.silenceAdded / 44100.0, m.skipped, m.repeated, m.foreign);
    std::printf("signal to difference: %.1f dB; the first sound heard is the file's first: %s\n",
                m.snrDb(), m.startsAtFileStart ? "yes" : "no");
    EXPECT_GE(m.snrDb(), 40.0);
    EXPECT_LT(m.skipped, 44100L * 3) << "more than 3 s of the music lost";
    EXPECT_LT(m.repeated, 44100L * 1) << "music played twice";
    EXPECT_GT(m.matched, 44100L * 50) << "at least 50 s of the music heard";
}

TEST(DemoUnderWine, EscapeEndsTheRunAndGivesTheDesktopItsModeBack) {
    WineDemo demo;
    ASSERT_TRUE(demo.ready());
    demo.start({{"DEMO_STATS", "1"}});
    WindowInfo w;
    ASSERT_TRUE(demo.process->findWindow("Demo", 120.0, &w)) << demo.process->err();
    const double first = demo.waitForFirstFrame(demo.process->secondsSinceStart() + 120.0);
    ASSERT_GT(first, 0.0) << "no frame drawn; " << demo.process->err();
    demo.sleepUntil(first + 2.0);
    EXPECT_EQ(demo.xorg.mode(), "800x600");

    demo.process->key("Escape", true, true);
    ASSERT_TRUE(demo.process->waitExit(20.0)) << "still running after Escape";
    EXPECT_EQ(demo.process->status(), 0);
    EXPECT_GE(demo.xorg.waitForMode("1280x1024", 10.0), 0.0) << demo.xorg.mode();
    const std::string out = demo.process->out();
    EXPECT_NE(out.find("frames: intro "), std::string::npos) << out;
    EXPECT_EQ(out.find("frames: intro 0,"), std::string::npos) << "frames were drawn: " << out;
}

TEST(DemoUnderWine, MissingMeshFileShowsItsMessageTwiceAndTheDemoRunsOn) {
    WineDemo demo;
    ASSERT_TRUE(demo.ready());
    ASSERT_TRUE(std::filesystem::remove(demo.folder + "/box.ebr"));
    demo.start();
    WindowInfo w;
    ASSERT_TRUE(demo.process->findWindow("Demo", 120.0, &w)) << demo.process->err();
    const double first = demo.waitForFirstFrame(demo.process->secondsSinceStart() + 120.0);
    ASSERT_GT(first, 0.0) << "no frame drawn; " << demo.process->err();
    demo.sleepUntil(first + 3.0);
    EXPECT_FALSE(demo.process->waitExit(0.0)) << "the demo ended after a missing mesh";
    // "box.ebr" is loaded twice by the asset set, and each load reports it (in a Windows
    // program's text-mode output, lines end in CR LF).
    const std::string err = demo.process->err();
    EXPECT_EQ(count(err, "box.ebr: Error: .ebr file not found\r\n"), 2u) << err;

    demo.process->key("Escape", true, true);
    ASSERT_TRUE(demo.process->waitExit(20.0));
    EXPECT_EQ(demo.process->status(), 0);
}

// A maker's folder released by build-windows.sh --data: the zip carries the maker's files in
// place of the build's (a song at 48 kHz among them), and demo.exe draws them (the main
// scene's small box, here red) and plays the song without a word.
TEST(DemoUnderWine, AMakersReleaseShowsTheMakersPictures) {
    MakersFolder makers;
    makers.paintRed("tvshop.jpg");
    ASSERT_TRUE(writeOgg(makers.path("long.ogg"), testTune(90 * 48000, 2, 48000), 2, 48000));
    ScratchDir release;
    const ProgramRun build = runInFolder(release, std::getenv("DEMO_SOURCE_DIR"), "bash",
                                         {"scripts/build-windows.sh", "--data", makers.dir(), "--out",
                                          release.path("mydemo.zip")});
    ASSERT_EQ(build.status, 0) << build.err;
    WineDemo demo;
    demo.zip = release.path("mydemo.zip");
    ASSERT_TRUE(demo.ready());
    EXPECT_EQ(readBytes(demo.folder + "/tvshop.jpg"), readBytes(makers.path("tvshop.jpg")));
    EXPECT_EQ(readBytes(demo.folder + "/long.ogg"), readBytes(makers.path("long.ogg")));

    demo.start();
    WindowInfo w;
    ASSERT_TRUE(demo.process->findWindow("Demo", 120.0, &w)) << demo.process->err();
    const double first = demo.waitForFirstFrame(demo.process->secondsSinceStart() + 120.0);
    ASSERT_GT(first, 0.0) << "no frame drawn; " << demo.process->err();
    int sw = 0, sh = 0;
    demo.sleepUntil(first + kRedBoxSeconds);
    const std::vector<uint8_t> shot = demo.process->screenshot(&sw, &sh);
    keepShot(shot, sw, sh, "wine-makers-release");
    EXPECT_GT(redShare(shot), kRedBoxShare) << "the maker's red picture is not on the screen";
    EXPECT_EQ(demo.process->err(), "");
    demo.process->key("Escape", true, true);
    ASSERT_TRUE(demo.process->waitExit(20.0));
    EXPECT_EQ(demo.process->status(), 0);
}

}  // namespace
