// demo-player run as a maker runs it, on its own Xvfb with keys pressed through XTest: the
// picture after a jump is demo-frames' picture at the time the player reports, a loop repeats,
// a saved texture shows at once and a broken one changes nothing and says why, a saved OBJ
// shows as ebr-tool converts it and a broken one changes nothing, [ and ] land on the pulse
// machine's beats, a resized window keeps the picture's shape, the music sounds from where the
// player starts and a broken music file leaves it playing, time never goes back at a start,
// paused it draws only on input, Shift counts as it was at the key, a lost file notice still
// reloads, and without a display it says so and ends.
#include "audio_test_support.h"
#include "demo_assets.h"
#include "demo_process.h"
#include "frame_replay.h"
#include "image_files.h"
#include "picture.h"
#include "png_bind.h"
#include "pulse_server.h"
#include "scratch_dir.h"
#include "test_meshes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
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

// Escape ends the player within `seconds`, with status 0.
void quitsOnEscape(DemoProcess& player, double seconds = 10.0) {
    tap(player, "Escape");
    ASSERT_TRUE(player.waitExit(seconds));
    EXPECT_EQ(player.status(), 0);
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

// Times reported while playing that went back from the report before, without a jump asked.
std::vector<std::string> timesGoingBack(const std::vector<Report>& all) {
    std::vector<std::string> back;
    for (size_t i = 1; i < all.size(); ++i)
        if (all[i].playing && all[i - 1].playing && all[i].time < all[i - 1].time)
            back.push_back(std::to_string(all[i - 1].time) + " -> " + std::to_string(all[i].time));
    return back;
}

// The share of samples that are not silent in the last `seconds` of a raw 16-bit stereo
// recording at 44100 Hz.
double soundingShareAtTheEnd(const std::string& rawPath, double seconds) {
    const std::vector<int16_t> all = readRawSamples(rawPath);
    const size_t tail = std::min(all.size(), static_cast<size_t>(seconds * 44100) * 2);
    if (tail == 0) return 0.0;
    long sounding = 0;
    for (size_t i = all.size() - tail; i < all.size(); ++i) sounding += all[i] != 0;
    return static_cast<double>(sounding) / static_cast<double>(tail);
}

// The pixels of an 800 × 600 RGB picture that differ from demo-frames' picture of scene time
// t drawn from the data folder `data`; -1 when demo-frames gives none.
long differingFromDemoFrames(const std::vector<uint8_t>& shown, const std::string& data, float t) {
    ScratchDir frames;
    char time[32];
    std::snprintf(time, sizeof time, "%.9g", static_cast<double>(t));
    const ProgramRun run = runInFolder(frames, data, buildDir() + "/demo-frames", {"--out", frames.dir(), time});
    const std::vector<uint8_t> png = readBytes(frames.path(std::string("frame_") + time + ".png"));
    PngImage expected;
    if (run.status != 0 || !decodePng(png.data(), png.size(), false, &expected) ||
        shown.size() != size_t(expected.width) * expected.height * 3) {
        ADD_FAILURE() << "demo-frames " << time << ": " << run.err;
        return -1;
    }
    long differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected.pixels[i];
    return differing;
}

// Whether the frame at scene time t is the first of a pulse in a 60-frames-a-second run, as
// the pulse machine itself tells: waiting before it, pulsing after its look.
bool startsAPulse(float t) {
    MainSceneState state = replayMainSceneState(t);
    const bool waiting = state.phase != PulsePhase::PulseRunning;
    stepPulseMachine(t, state);
    return waiting && state.phase == PulsePhase::PulseRunning;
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

    EXPECT_EQ(differingFromDemoFrames(shown, buildDir() + "/data", paused.time), 0) << "at " << paused.time << " s";

    quitsOnEscape(player.process);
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
    ASSERT_TRUE(waitForError(player.process, std::string(demo_file::tvshop) +
                                                 ": JPEG file cannot be decoded: Not a JPEG file: starts with 0x5a 0x5a; "
                                                 "the previous one stays"))
        << player.process.err();
    pause(0.3);
    EXPECT_TRUE(player.picture(&width, &height) == reddened);
    EXPECT_FALSE(player.process.waitExit(0.5));
    quitsOnEscape(player.process);
}

TEST(DemoPlayer, ASavedObjShowsAsEbrToolConvertsItAndABrokenOneKeepsThePreviousMesh) {
    ScratchDir data;
    copyDemoData(data.dir());
    Player player(data.dir(), {"--watch-obj", "--at", "40"});
    ASSERT_TRUE(player.found) << player.process.err();
    tap(player.process, "Tab");
    tap(player.process, "space");
    const Report paused = waitForReport(player.process, [](const Report& r) { return !r.playing; });
    ASSERT_FALSE(paused.playing);
    pause(0.3);
    int width = 0, height = 0;
    const std::vector<uint8_t> before = player.picture(&width, &height);

    // The swinging sphere's model replaced by a large L-shaped block: its two ends are concave
    // hexagons, its sides quads; no texture coordinates, which the converter warns about.
    const std::string model =
        "o block\n"
        "v -60 -60 -20\nv 60 -60 -20\nv 60 -20 -20\nv -20 -20 -20\nv -20 60 -20\nv -60 60 -20\n"
        "v -60 -60 20\nv 60 -60 20\nv 60 -20 20\nv -20 -20 20\nv -20 60 20\nv -60 60 20\n"
        "f 6 5 4 3 2 1\nf 7 8 9 10 11 12\n"
        "f 1 2 8 7\nf 2 3 9 8\nf 3 4 10 9\nf 4 5 11 10\nf 5 6 12 11\nf 6 1 7 12\n";
    const auto saveObj = [&](const std::string& text) {
        saveByRename(data.dir(), "hisphere.obj", std::vector<uint8_t>(text.begin(), text.end()));
    };
    saveObj(model);
    ASSERT_TRUE(waitForError(player.process, "reloaded hisphere.ebr")) << player.process.err();
    EXPECT_NE(player.process.err().find("demo-player: converted hisphere.obj to hisphere.ebr: 1 part, 12 vertices, "
                                        "20 triangles; warning: hisphere.obj: "),
              std::string::npos)
        << player.process.err();
    pause(0.3);
    const std::vector<uint8_t> converted = player.picture(&width, &height);
    EXPECT_FALSE(converted == before);

    // The same model through ebr-tool from-obj, beside the other files, drawn by demo-frames.
    ScratchDir beside;
    for (const char* name : demoDataFiles) {
        if (std::string(name) != demo_file::hisphere) {
            ASSERT_EQ(symlink(data.path(name).c_str(), beside.path(name).c_str()), 0);
        }
    }
    ASSERT_TRUE(writeBytes(beside.path("model.obj"), std::vector<uint8_t>(model.begin(), model.end())));
    const ProgramRun tool = runInFolder(beside, beside.dir(), buildDir() + "/ebr-tool",
                                        {"from-obj", "model.obj", demo_file::hisphere});
    ASSERT_EQ(tool.status, 0) << tool.err;
    EXPECT_TRUE(readBytes(beside.path(demo_file::hisphere)) == readBytes(data.path(demo_file::hisphere)));
    EXPECT_EQ(differingFromDemoFrames(converted, beside.dir(), paused.time), 0) << "at " << paused.time << " s";

    // A face naming a corner the file does not have: the mesh and its file stay as they were.
    const std::vector<uint8_t> ebr = readBytes(data.path(demo_file::hisphere));
    saveObj("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    ASSERT_TRUE(waitForError(player.process, "; the previous mesh stays\n")) << player.process.err();
    EXPECT_NE(player.process.err().find("demo-player: hisphere.obj: line 4"), std::string::npos) << player.process.err();
    pause(0.3);
    EXPECT_TRUE(player.picture(&width, &height) == converted);
    EXPECT_TRUE(readBytes(data.path(demo_file::hisphere)) == ebr);

    // Quitting in the middle of a conversion of seconds: at once, with nothing written.
    saveObj(starFacesObj(10000, 0, 6));
    ASSERT_TRUE(waitForError(player.process, "converting hisphere.obj to hisphere.ebr\n")) << player.process.err();
    quitsOnEscape(player.process, 2.0);
    EXPECT_EQ(player.process.err().find("converted hisphere.obj", player.process.err().find("line 4")), std::string::npos);
    EXPECT_TRUE(readBytes(data.path(demo_file::hisphere)) == ebr);
    EXPECT_EQ(system(("ls -A " + data.dir() + " | grep -q part").c_str()) == 0, false) << "a temporary file is left";
}

TEST(DemoPlayer, BracketsJumpToTheBeatsThePulseMachineActsOn) {
    Player player(buildDir() + "/data", {"--at", "32"});
    ASSERT_TRUE(player.found) << player.process.err();
    tap(player.process, "space");
    const Report paused = waitForReport(player.process, [](const Report& r) { return !r.playing; });
    ASSERT_FALSE(paused.playing);

    // ] lands on the first frame after it that starts a pulse, and on no frame before that.
    tap(player.process, "bracketright");
    const Report next = waitForReport(player.process, [&](const Report& r) { return r.time != paused.time; });
    ASSERT_GT(next.time, paused.time) << player.process.out();
    EXPECT_TRUE(startsAPulse(next.time)) << next.time;
    for (long k = framesBefore(paused.time) + 1; k < next.frame; ++k) {
        EXPECT_FALSE(startsAPulse(timeOfFrame(k))) << k;
    }

    // [ goes back past the time it was at, to the pulse the main scene opens with.
    tap(player.process, "bracketleft");
    const Report back = waitForReport(player.process, [&](const Report& r) { return r.time < next.time; });
    EXPECT_TRUE(startsAPulse(back.time)) << back.time;
    EXPECT_GE(back.time, introSeconds);
    for (long k = back.frame + 1; k < next.frame; ++k) {
        EXPECT_FALSE(startsAPulse(timeOfFrame(k))) << k;
    }
    quitsOnEscape(player.process);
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
    quitsOnEscape(player.process);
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

TEST(DemoPlayer, ABrokenMusicFileLeavesThePreviousMusicPlayingThroughJumpsAndSaysWhy) {
    ScratchDir data;
    copyDemoData(data.dir());
    ScratchDir scratch;
    const std::string nine = scratch.path("nine.ogg");
    ASSERT_TRUE(writeOgg(nine, testTune(44100, 9, 44100), 9, 44100));
    const std::string recording = scratch.path("heard.raw");
    DemoProcess player(buildDir() + "/demo-player", data.dir(),
                       {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", recording}}, {"--at", "20", "--report"},
                       "1280x1024x24");
    WindowInfo window;
    ASSERT_TRUE(player.findWindow("demo-player", 20.0, &window)) << player.err();
    ASSERT_GE(waitForReport(player, [](const Report& r) { return r.time >= 21.0f; }).time, 21.0f) << player.out();

    // Each written as a maker's tool or a slip would: in place over the file the music plays
    // from, or a link put in its place.
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> write;
        const char* reason;
    };
    const Case cases[] = {
        {"random bytes in place", [](const std::string& path) { ASSERT_TRUE(writeBytes(path, std::vector<uint8_t>(70000, 0x5A))); },
         "not Ogg Vorbis"},
        {"an empty file", [](const std::string& path) { ASSERT_TRUE(writeBytes(path, {})); }, "not Ogg Vorbis"},
        {"nine channels", [&nine](const std::string& path) { ASSERT_TRUE(writeBytes(path, readBytes(nine))); },
         "9 channels: at most 8"},
        {"a link to /dev/zero",
         [&data](const std::string& path) {
             ASSERT_EQ(symlink("/dev/zero", data.path(".link").c_str()), 0);
             ASSERT_EQ(std::rename(data.path(".link").c_str(), path.c_str()), 0);
         },
         "a device, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.write(data.path(musicFile));
        EXPECT_TRUE(waitForError(player, std::string(musicFile) + ": " + c.reason + "; the previous music stays"))
            << player.err();
        tap(player, "Right");  // a jump: the music moves within its own copy
        pause(1.5);
        EXPECT_GT(soundingShareAtTheEnd(recording, 1.0), 0.5);
    }
    EXPECT_EQ(player.err().find("reloaded long.ogg"), std::string::npos) << player.err();
    EXPECT_EQ(player.err().find("BASS"), std::string::npos) << player.err();
    tap(player, "Escape");
    ASSERT_TRUE(player.waitExit(10.0));
    EXPECT_EQ(player.status(), 0);
}

TEST(DemoPlayer, StartedUnderLoadItsTimeNeverGoesBack) {
    PulseServer pulse;
    ASSERT_TRUE(pulse.ok()) << pulse.log();
    std::vector<std::string> foreign{"SDL_AUDIODRIVER", "AUDIODEV"};
    for (const char* const* v = PulseServer::kForeignVariables; *v; ++v) foreign.push_back(*v);
    // Two busy processes, one for each core of a small machine: the music's output starts late.
    ChildProcess busy1({"sh", "-c", "while :; do :; done"}), busy2({"sh", "-c", "while :; do :; done"});
    ASSERT_TRUE(busy1.started() && busy2.started());
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 1));
        DemoProcess player(buildDir() + "/demo-player", buildDir() + "/data", pulse.clientEnvironment(),
                           {"--at", "40", "--report"}, "1280x1024x24", foreign);
        ASSERT_GE(waitForReport(player, [](const Report& r) { return r.time >= 42.0f; }, 40.0).time, 42.0f)
            << player.out() << player.err();
        const std::vector<Report> all = reports(player);
        EXPECT_EQ(timesGoingBack(all), std::vector<std::string>{});
        EXPECT_GE(all.front().time, 40.0f);
        EXPECT_EQ(player.err().find("no sound device"), std::string::npos) << player.err();
        player.key("Escape", true, true);
        ASSERT_TRUE(player.waitExit(10.0));
    }
}

TEST(DemoPlayer, WithoutADisplayItSaysSoAndEnds) {
    struct Case {
        const char* what;
        std::vector<std::string> unset;
        const char* line;
    };
    const Case cases[] = {
        {"DISPLAY naming no server", {}, "demo-player: no display: cannot open DISPLAY "},
        {"DISPLAY unset", {"DISPLAY"}, "demo-player: no display: DISPLAY is not set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DemoProcess player(buildDir() + "/demo-player", buildDir() + "/data", {{"SDL_AUDIODRIVER", "dummy"}}, {}, "",
                           c.unset);
        ASSERT_TRUE(player.waitExit(20.0)) << player.err();
        EXPECT_EQ(player.status(), 1);
        EXPECT_NE(player.err().find(c.line), std::string::npos) << player.err();
    }
}

TEST(DemoPlayer, APictureThatDoesNotLoadWhollySaysWhyAndABigOneIsNeverReadWhole) {
    ScratchDir data;
    copyDemoData(data.dir());
    const std::vector<uint8_t> good = readBytes(data.path(demo_file::tvshop));
    Player player(data.dir(), {"--at", "40"});
    ASSERT_TRUE(player.found) << player.process.err();
    tap(player.process, "space");
    ASSERT_FALSE(waitForReport(player.process, [](const Report& r) { return !r.playing; }).playing);

    // A JPEG cut in half: demo-frames warns about it, and the player gives the same warning.
    const std::vector<uint8_t> half(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    ScratchDir frames;
    ASSERT_TRUE(writeBytes(frames.path(demo_file::tvshop), half));
    for (const char* name : demoDataFiles) {
        if (std::string(name) == demo_file::tvshop) continue;
        ASSERT_EQ(symlink(data.path(name).c_str(), frames.path(name).c_str()), 0);
    }
    const ProgramRun run = runInFolder(frames, frames.dir(), buildDir() + "/demo-frames", {"--out", frames.dir(), "40"});
    const std::string intro = std::string(demo_file::tvshop) + ": JPEG file damaged; decoded as far as it goes:\n";
    const size_t at = run.err.find(intro);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::string warning = run.err.substr(at + intro.size(), run.err.find('\n', at + intro.size()) - at - intro.size());
    ASSERT_FALSE(warning.empty());

    // A file that is twice the picture and then 1.5 GB of nothing (sparse: no disk is used).
    const std::string sparse = data.path(".big");
    ASSERT_TRUE(writeBytes(sparse, good));
    ASSERT_EQ(truncate(sparse.c_str(), 1536L << 20), 0);

    struct Case {
        const char* what;
        std::function<void()> save;
        std::string notice;
    };
    const std::string stays = "; the previous one stays";
    const Case cases[] = {
        {"cut in half", [&] { saveByRename(data.dir(), demo_file::tvshop, half); },
         std::string("reloaded ") + demo_file::tvshop + ": JPEG file damaged; decoded as far as it goes: " + warning},
        {"a link to /dev/zero",
         [&] {
             ASSERT_EQ(symlink("/dev/zero", data.path(".link").c_str()), 0);
             ASSERT_EQ(std::rename(data.path(".link").c_str(), data.path(demo_file::tvshop).c_str()), 0);
         },
         std::string(demo_file::tvshop) + ": a device, not a file" + stays},
        {"1.5 GB", [&] {
             ASSERT_EQ(std::rename(sparse.c_str(), data.path(demo_file::tvshop).c_str()), 0);
         },
         std::string("reloaded ") + demo_file::tvshop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.save();
        EXPECT_TRUE(waitForError(player.process, "demo-player: " + c.notice + "\n")) << player.process.err();
    }
    quitsOnEscape(player.process);
    // Far below the 1.5 GB a whole read would take.
    EXPECT_LT(player.process.peakKilobytes(), 600L * 1024);
}

TEST(DemoPlayer, PausedItDrawsOnlyOnInputAndShiftCountsAsItWasAtTheKey) {
    Player player(buildDir() + "/data", {"--at", "40"});
    ASSERT_TRUE(player.found) << player.process.err();
    tap(player.process, "space");
    const Report paused = waitForReport(player.process, [](const Report& r) { return !r.playing; });
    ASSERT_FALSE(paused.playing);
    pause(0.5);
    const size_t drawn = reports(player.process).size();
    pause(2.0);
    EXPECT_EQ(reports(player.process).size(), drawn) << "frames drawn while paused and unchanged";

    // Shift down, Right tapped, Shift up, all before the player looks: ten seconds on, one
    // frame drawn for it.
    player.process.key("Shift_L", true, false);
    player.process.key("Right", true, true);
    player.process.key("Shift_L", false, true);
    const Report jumped = waitForReport(player.process, [&](const Report& r) { return r.time > paused.time; });
    EXPECT_FLOAT_EQ(jumped.time, paused.time + 10.0f) << player.process.out();
    pause(1.0);
    EXPECT_LE(reports(player.process).size(), drawn + 2);
    quitsOnEscape(player.process);
}

TEST(DemoPlayer, ASaveLostInAFullQueueOfNoticesIsStillReloaded) {
    ScratchDir data;
    copyDemoData(data.dir());
    Player player(data.dir(), {"--at", "40"});
    ASSERT_TRUE(player.found) << player.process.err();
    ASSERT_GE(waitForReport(player.process, [](const Report&) { return true; }).time, 40.0f);

    // While the player stands still, more files are written than the system's queue of
    // notices holds, and then the picture is saved: its notice is lost.
    long queue = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue;
    player.process.signal(SIGSTOP);
    for (long i = 0; i <= queue; ++i) {
        const int fd = open(data.path(".many" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        close(fd);
    }
    Picture red(64, 64, 3);
    ASSERT_TRUE(writePicture(data.path("red-picture.jpg").c_str(), red));
    saveByRename(data.dir(), demo_file::tvshop, readBytes(data.path("red-picture.jpg")));
    player.process.signal(SIGCONT);
    EXPECT_TRUE(waitForError(player.process, std::string("reloaded ") + demo_file::tvshop)) << player.process.err();
    // Only the file that changed.
    EXPECT_EQ(player.process.err().find("reloaded b2.ebr"), std::string::npos) << player.process.err();
    quitsOnEscape(player.process);
}
