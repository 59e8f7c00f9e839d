// demo-player run as a maker runs it, on its own Xvfb with keys pressed through XTest: the
// picture after a jump is demo-frames' picture at the time the player reports, a loop repeats,
// a saved texture shows at once and a broken one changes nothing, a resized window keeps the
// picture's shape, and the music sounds from where the player starts.
#include "audio_test_support.h"
#include "demo_assets.h"
#include "demo_process.h"
#include "image_files.h"
#include "picture.h"
#include "png_bind.h"
#include "pulse_server.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

namespace {

// One --report line: "time T frame N playing|paused".
struct Report {
    float time = -1.0f;
    long frame = -1;
    bool playing = false;
};

std::vector<Report> reports(const DemoProcess& player) {
    std::vector<Report> all;
    std::istringstream lines(player.out());
    std::string line;
    while (std::getline(lines, line)) {
        Report r;
        char state[16] = "";
        if (std::sscanf(line.c_str(), "time %f frame %ld %15s", &r.time, &r.frame, state) != 3) continue;
        r.playing = std::string(state) == "playing";
        all.push_back(r);
    }
    return all;
}

void pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Waits up to `seconds` for the latest report to hold `wanted`; that report, or none.
template <typename Wanted>
Report waitForReport(const DemoProcess& player, Wanted wanted, double seconds = 20.0) {
    for (double waited = 0; waited < seconds; waited += 0.05) {
        const std::vector<Report> all = reports(player);
        if (!all.empty() && wanted(all.back())) return all.back();
        pause(0.05);
    }
    return Report{};
}

// Waits up to `seconds` for `text` on the player's stderr.
bool waitForError(const DemoProcess& player, const std::string& text, double seconds = 10.0) {
    for (double waited = 0; waited < seconds; waited += 0.05) {
        if (player.err().find(text) != std::string::npos) return true;
        pause(0.05);
    }
    return false;
}

void tap(DemoProcess& player, const char* key) {
    player.key(key, true, true);
    pause(0.1);
}

// The player on its own Xvfb in `data`, without sound, with its window found. The screen is
// larger than the window and its frame, as the window must be wholly on it to be read back.
struct Player {
    Player(const std::string& data, std::vector<std::string> args)
        : process(buildDir() + "/demo-player", data, {{"SDL_AUDIODRIVER", "dummy"}}, withReport(std::move(args)),
                  "1280x1024x24") {
        found = process.findWindow("demo-player", 20.0, &window);
    }
    static std::vector<std::string> withReport(std::vector<std::string> args) {
        args.push_back("--report");
        return args;
    }
    std::vector<uint8_t> picture(int* width, int* height) { return process.screenshot(width, height, window.id); }

    DemoProcess process;
    WindowInfo window;
    bool found = false;
};

// Pixels strongly red in an RGB picture.
long redPixels(const std::vector<uint8_t>& rgb) {
    long count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] > 180 && rgb[i + 1] < 60 && rgb[i + 2] < 60) ++count;
    return count;
}

// The demo's data folder copied into `dir`, for tests that change files in it.
void copyDemoData(const std::string& dir) {
    for (const char* name : demoDataFiles)
        ASSERT_TRUE(writeBytes(dir + "/" + name, readBytes(buildDir() + "/data/" + name))) << name;
}

// Writes `bytes` under a temporary name and renames it over `name`, as an editor saves.
void saveByRename(const std::string& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(writeBytes(dir + "/.saving", bytes));
    ASSERT_EQ(std::rename((dir + "/.saving").c_str(), (dir + "/" + name).c_str()), 0);
}

}  // namespace

TEST(DemoPlayer, JumpThenPauseShowsDemoFramesPictureAtTheReportedTime) {
    Player player(buildDir() + "/data", {"--at", "39"});
    ASSERT_TRUE(player.found) << player.process.err();
    ASSERT_GE(waitForReport(player.process, [](const Report&) { return true; }).time, 39.0f);
    tap(player.process, "Tab");  // no overlay over the picture
    tap(player.process, "Right");
    tap(player.process, "space");
    const Report paused = waitForReport(player.process, [](const Report& r) { return !r.playing; });
    ASSERT_GE(paused.time, 40.0f) << player.process.out();
    pause(0.5);
    int width = 0, height = 0;
    const std::vector<uint8_t> shown = player.picture(&width, &height);
    ASSERT_EQ(reports(player.process).back().time, paused.time);  // still there when taken
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);

    ScratchDir frames;
    char time[32];
    std::snprintf(time, sizeof time, "%.9g", static_cast<double>(paused.time));
    const ProgramRun run = runInFolder(frames, buildDir() + "/data", buildDir() + "/demo-frames",
                                       {"--out", frames.dir(), time});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> png = readBytes(frames.path(std::string("frame_") + time + ".png"));
    PngImage expected;
    ASSERT_TRUE(decodePng(png.data(), png.size(), false, &expected));
    ASSERT_EQ(shown.size(), size_t(expected.width) * expected.height * 3);
    long differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected.pixels[i];
    EXPECT_EQ(differing, 0) << "at " << time << " s";

    tap(player.process, "Escape");
    ASSERT_TRUE(player.process.waitExit(10.0));
    EXPECT_EQ(player.process.status(), 0);
}

TEST(DemoPlayer, LoopRepeatsItsStretchUntilSwitchedOffAndTheBarJumps) {
    Player player(buildDir() + "/data", {"--loop", "35:37", "--at", "35"});
    ASSERT_TRUE(player.found) << player.process.err();
    int wraps = 0;
    for (double waited = 0; waited < 30.0 && wraps < 2; waited += 0.2) {
        pause(0.2);
        wraps = 0;
        const std::vector<Report> all = reports(player.process);
        for (size_t i = 1; i < all.size(); ++i) wraps += all[i].time < all[i - 1].time;
    }
    EXPECT_GE(wraps, 2) << player.process.out();
    for (const Report& r : reports(player.process)) {
        EXPECT_GE(r.time, 35.0f);
        EXPECT_LT(r.time, 37.0f);
    }

    // L switches the loop off; a click on the time bar's middle then jumps to 45 s.
    tap(player.process, "l");
    player.process.click(player.window.id, player.window.width / 2, player.window.height - 5);
    const Report jumped = waitForReport(player.process, [](const Report& r) { return r.time >= 45.0f; });
    EXPECT_GE(jumped.time, 45.0f) << player.process.out();
    EXPECT_LT(jumped.time, 46.0f);
}

TEST(DemoPlayer, SavedTextureShowsAtOnceAndABrokenOneChangesNothing) {
    ScratchDir data;
    copyDemoData(data.dir());
    Player player(data.dir(), {"--at", "40"});
    ASSERT_TRUE(player.found) << player.process.err();
    tap(player.process, "Tab");
    tap(player.process, "space");
    ASSERT_FALSE(waitForReport(player.process, [](const Report& r) { return !r.playing; }).playing);
    pause(0.3);
    int width = 0, height = 0;
    const std::vector<uint8_t> before = player.picture(&width, &height);

    // The okube pair's picture, saved plain red by an editor's rename.
    Picture red(64, 64, 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = red.pixel(x, y);
            p[0] = 255, p[1] = 0, p[2] = 0;
        }
    ASSERT_TRUE(writePicture(data.path("red-picture.jpg").c_str(), red));
    saveByRename(data.dir(), demo_file::tvshop, readBytes(data.path("red-picture.jpg")));
    ASSERT_TRUE(waitForError(player.process, std::string("reloaded ") + demo_file::tvshop)) << player.process.err();
    pause(0.3);
    const std::vector<uint8_t> reddened = player.picture(&width, &height);
    EXPECT_GT(redPixels(reddened), redPixels(before) + 2000);

    // Garbage in its place: the red stays, the player says why and runs on.
    saveByRename(data.dir(), demo_file::tvshop, std::vector<uint8_t>(5000, 0x5A));
    ASSERT_TRUE(waitForError(player.process, std::string(demo_file::tvshop) + ": picture not loaded"))
        << player.process.err();
    pause(0.3);
    EXPECT_TRUE(player.picture(&width, &height) == reddened);
    EXPECT_FALSE(player.process.waitExit(0.5));
    tap(player.process, "Escape");
    ASSERT_TRUE(player.process.waitExit(10.0));
    EXPECT_EQ(player.process.status(), 0);
}

TEST(DemoPlayer, ResizedWindowShowsThePictureAtItsShapeInTheMiddle) {
    Player player(buildDir() + "/data", {"--at", "45"});
    ASSERT_TRUE(player.found) << player.process.err();
    tap(player.process, "Tab");
    tap(player.process, "space");
    player.process.resizeWindow(player.window.id, 1000, 500);
    pause(1.0);
    int width = 0, height = 0;
    const std::vector<uint8_t> shown = player.picture(&width, &height);
    ASSERT_EQ(width, 1000);
    ASSERT_EQ(height, 500);
    // 500 rows high at 4:3 is 667 columns wide: bars of 166 and 167 columns.
    EXPECT_EQ(litShare(shown, width, 0, 0, 160, 500), 0.0);
    EXPECT_EQ(litShare(shown, width, 840, 0, 1000, 500), 0.0);
    EXPECT_GT(litShare(shown, width, 170, 0, 830, 500), 0.05);
    tap(player.process, "Escape");
    ASSERT_TRUE(player.process.waitExit(10.0));
    EXPECT_EQ(player.process.status(), 0);
}

TEST(DemoPlayer, MusicSoundsFromTheTimeThePlayerStartsAt) {
    PulseServer pulse;
    ASSERT_TRUE(pulse.ok()) << pulse.log();
    ScratchDir scratch;
    ASSERT_TRUE(pulse.startRecording(scratch.path("monitor.raw"))) << pulse.log();
    std::vector<std::string> foreign{"SDL_AUDIODRIVER", "AUDIODEV"};
    for (const char* const* v = PulseServer::kForeignVariables; *v; ++v) foreign.push_back(*v);
    DemoProcess player(buildDir() + "/demo-player", buildDir() + "/data", pulse.clientEnvironment(),
                       {"--at", "50", "--report"}, "1280x1024x24", foreign);
    WindowInfo window;
    ASSERT_TRUE(player.findWindow("demo-player", 20.0, &window)) << player.err();
    ASSERT_GE(waitForReport(player, [](const Report& r) { return r.time >= 52.0f; }).time, 52.0f) << player.out();
    tap(player, "Escape");
    ASSERT_TRUE(player.waitExit(10.0));
    EXPECT_EQ(player.status(), 0);
    EXPECT_EQ(player.err().find("no sound device"), std::string::npos) << player.err();
    pulse.stopRecording();

    // The first sound recorded is the music at exactly 50 s, as oggdec decodes it.
    constexpr int kRate = 44100;
    const std::vector<int16_t> heard = readRawSamples(scratch.path("monitor.raw"));
    const std::vector<int16_t> music = decodeWithOggdec(buildDir() + "/data/long.ogg");
    ASSERT_GT(music.size(), size_t(52) * kRate * 2);
    const std::vector<int16_t> from50(music.begin() + 50L * kRate * 2, music.begin() + 51L * kRate * 2);
    const long at = findSamples(heard, from50, kRate / 10 * 2, 2);
    ASSERT_GE(at, 0) << "the music from 50 s is not in the recording";
    EXPECT_EQ(firstSoundFrame(heard), at / 2);
}
