// The capture tool run as a user runs it, from the data folder with the real assets: its
// pictures against the frame tool's, its sound against oggdec's decode of the music, a whole
// default capture checked by ffprobe, and the ways it can fail or be stopped; and both tools
// in a folder without the demo's files.
#include "demo_process.h"
#include "monotonic_clock.h"
#include "scratch_dir.h"
#include "small_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string dataDir() { return buildDir() + "/data"; }

struct CaptureRun {
    int status = -1;
    std::string out, err;
};

// demo-capture (or demo-frames) with `args` in `workDir`, started. It makes a private X server of
// its own, so the test gives it none (DISPLAY names a display where no server listens).
struct ToolProcess : DemoProcess {
    ToolProcess(const std::vector<std::string>& args, const std::string& workDir = dataDir(),
                const std::map<std::string, std::string>& env = {}, const char* tool = "demo-capture")
        : DemoProcess(buildDir() + "/" + tool, workDir, env, args, "") {}
};

// Runs demo-capture in `workDir` and waits for its end.
CaptureRun capture(const std::vector<std::string>& args, const std::string& workDir = dataDir(),
            const std::map<std::string, std::string>& env = {}, double seconds = 300.0) {
    ToolProcess process(args, workDir, env);
    CaptureRun run;
    if (!process.started() || !process.waitExit(seconds)) return run;
    run.status = process.status();
    run.out = process.out();
    run.err = process.err();
    return run;
}

// Runs `program` with `args` and waits for it, its output caught in a scratch folder.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args) {
    ScratchDir outputs;
    return runInFolder(outputs, outputs.dir(), program, args);
}

// What a program writes on its standard output; empty when it fails.
std::string programOutput(const std::string& program, const std::vector<std::string>& args) {
    const ProgramRun run = runProgram(program, args);
    return run.status == 0 ? run.out : std::string();
}

// A video's pictures as packed RGB, all frames one after the other.
std::string decodedPictures(const std::string& path) {
    return programOutput("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
}
// A file's first sound track as 16-bit little-endian samples.
std::string decodedSound(const std::string& path) {
    return programOutput("ffmpeg", {"-v", "error", "-i", path, "-map", "0:a", "-f", "s16le", "-"});
}

// The frame tool's pictures of scene times `times` (as written) in RGB, drawn by one run of it
// into `scratch`; an empty picture for each when the run fails.
std::vector<std::string> framesToolPictures(const std::vector<std::string>& times, const ScratchDir& scratch) {
    std::vector<std::string> args{"--out", scratch.dir()};
    args.insert(args.end(), times.begin(), times.end());
    const bool drawn = runInFolder(scratch, dataDir(), buildDir() + "/demo-frames", args).status == 0;
    std::vector<std::string> pictures;
    for (const std::string& t : times)
        pictures.push_back(drawn ? decodedPictures(scratch.path("frame_" + t + ".png")) : std::string());
    return pictures;
}

// The smallest box around the pixels brighter than dark grey in an RGB picture.
struct Box {
    double x0 = 1e9, y0 = 1e9, x1 = -1, y1 = -1;
};
Box litBox(const std::string& rgb, int width, int height) {
    Box box;
    if (rgb.size() != static_cast<size_t>(width) * height * 3) return box;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(&rgb[(static_cast<size_t>(y) * width + x) * 3]);
            if (p[0] + p[1] + p[2] < 96) continue;
            box.x0 = std::min<double>(box.x0, x);
            box.y0 = std::min<double>(box.y0, y);
            box.x1 = std::max<double>(box.x1, x + 1);
            box.y1 = std::max<double>(box.y1, y + 1);
        }
    return box;
}

// The ids of the processes running now (zombies left out).
std::vector<int> runningProcesses() {
    std::vector<int> pids;
    for (const std::string& entry : filesIn("/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in("/proc/" + entry + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        const size_t name = stat.rfind(')');
        if (name != std::string::npos && name + 2 < stat.size() && stat[name + 2] != 'Z')
            pids.push_back(std::atoi(entry.c_str()));
    }
    return pids;
}

// A process's command line with spaces between the words; empty once it has gone.
std::string commandLine(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string cmdline((std::istreambuf_iterator<char>(in)), {});
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    return cmdline;
}

// The running processes that have `text` in their command line.
std::vector<int> processesNaming(const std::string& text) {
    std::vector<int> found;
    for (int pid : runningProcesses())
        if (commandLine(pid).find(text) != std::string::npos) found.push_back(pid);
    return found;
}

// The running children of `pid`, and with `all` their children, and so on.
std::vector<int> descendantsOf(int pid, bool all = true) {
    std::multimap<int, int> children;  // parent, child
    for (int p : runningProcesses()) {
        std::ifstream in("/proc/" + std::to_string(p) + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(in)), {});
        const size_t name = stat.rfind(')');
        if (name != std::string::npos && name + 4 < stat.size())
            children.emplace(std::atoi(stat.c_str() + name + 4), p);
    }
    std::vector<int> found;
    std::vector<int> parents{pid};
    while (!parents.empty()) {
        const int parent = parents.back();
        parents.pop_back();
        for (auto [at, end] = children.equal_range(parent); at != end; ++at) {
            found.push_back(at->second);
            if (all) parents.push_back(at->second);
        }
    }
    return found;
}

// The demo-capture that this test started with `out` as its file; 0 while there is none.
int captureWriting(const std::string& out) {
    for (int child : descendantsOf(getpid(), false))
        if (commandLine(child).rfind(buildDir() + "/demo-capture " + out + " ", 0) == 0) return child;
    return 0;
}

// The last line of a tool's stderr, where its failure is told (after any progress lines).
std::string lastLine(const std::string& err) {
    const size_t last = err.rfind('\n', err.size() - 2);
    return err.substr(last == std::string::npos ? 0 : last + 1);
}

// A program for PATH in `dir`: a shell script.
void writeScript(const ScratchDir& dir, const std::string& name, const std::string& body) {
    std::ofstream(dir.path(name)) << "#!/bin/sh\n" << body;
    chmod(dir.path(name).c_str(), 0755);
}

}  // namespace

TEST(DemoCapture, LosslessPicturesAndSoundAreTheFramesAndTheMusicAtTheSameTimes) {
    ScratchDir scratch;
    const std::string music = programOutput("oggdec", {"-Q", "-R", "-o", "-", dataDir() + "/long.ogg"});
    ASSERT_FALSE(music.empty());
    struct Case {
        const char* fps;
        const char* from;
        const char* to;
        long first;                      // the first frame k (scene time k / fps)
        std::vector<const char*> times;  // frame tool times of frames first, first + 1, …
    };
    // Across the change of scene at 30 s at 60 frames a second, and into the intro at 25,
    // where the stars stand as a 60-frames-a-second run leaves them.
    const Case cases[] = {
        {"60", "29.95", "30.05", 1797,
         {"29.95", "29.966666666666665", "29.983333333333334", "30", "30.016666666666666",
          "30.033333333333335"}},
        {"25", "12", "12.1", 300, {"12", "12.04", "12.08"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        const std::string video = scratch.path(std::string("capture_") + c.fps + ".mkv");
        const CaptureRun run = capture({video, "--lossless", "--fps", c.fps, "--from", c.from, "--to", c.to});
        ASSERT_EQ(run.status, 0) << run.err;

        const std::string pictures = decodedPictures(video);
        const size_t frameBytes = 800 * 600 * 3;
        ASSERT_EQ(pictures.size(), c.times.size() * frameBytes);
        const std::vector<std::string> frames =
            framesToolPictures(std::vector<std::string>(c.times.begin(), c.times.end()), scratch);
        for (size_t i = 0; i < c.times.size(); ++i) {
            SCOPED_TRACE(c.times[i]);
            EXPECT_TRUE(pictures.compare(i * frameBytes, frameBytes, frames[i]) == 0);
        }

        // 44100 samples a second, 4 bytes a stereo sample frame.
        const int fps = std::atoi(c.fps);
        const long s0 = (c.first * 44100 * 2 + fps) / (2 * fps);
        const long s1 = ((c.first + static_cast<long>(c.times.size())) * 44100 * 2 + fps) / (2 * fps);
        const std::string sound = decodedSound(video);
        ASSERT_EQ(sound.size(), static_cast<size_t>(s1 - s0) * 4);
        EXPECT_TRUE(sound == music.substr(static_cast<size_t>(s0) * 4, sound.size()));
    }
}

TEST(DemoCapture, FourThreeSizesFillThePictureAndOtherShapesGetBlackBars) {
    ScratchDir scratch;
    const std::string native = scratch.path("native.mkv"), wide = scratch.path("wide.mkv");
    for (const auto& [path, size] : {std::make_pair(native, "1440x1080"), std::make_pair(wide, "1920x1080")}) {
        const CaptureRun run = capture({path, "--lossless", "--size", size, "--from", "41.2", "--to", "41.21"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    const std::string a = decodedPictures(native), b = decodedPictures(wide);
    ASSERT_EQ(a.size(), 1440u * 1080 * 3);
    ASSERT_EQ(b.size(), 1920u * 1080 * 3);
    // The 4:3 view sits between two black bars 240 pixels wide and shows what the native
    // size shows (give or take a rounding step where the rasterizer's tiles fall otherwise).
    size_t barLit = 0, differ = 0;
    for (size_t y = 0; y < 1080; ++y) {
        for (size_t x = 0; x < 1920 * 3; ++x) {
            const unsigned char v = static_cast<unsigned char>(b[y * 1920 * 3 + x]);
            if (x < 240 * 3 || x >= 1680 * 3) {
                barLit += v != 0;
            } else {
                const unsigned char w = static_cast<unsigned char>(a[y * 1440 * 3 + x - 240 * 3]);
                differ += std::abs(int(v) - int(w)) > 2;
            }
        }
    }
    EXPECT_EQ(barLit, 0u);
    EXPECT_LT(differ, 1440u * 1080 * 3 / 1000);
    // The native picture is the 800 × 600 frame drawn 1.8 times larger: what is lit spans the
    // same part of it.
    const Box large = litBox(a, 1440, 1080);
    const Box small = litBox(framesToolPictures({"41.2"}, scratch)[0], 800, 600);
    EXPECT_NEAR(large.x0, small.x0 * 1.8, 4);
    EXPECT_NEAR(large.x1, small.x1 * 1.8, 4);
    EXPECT_NEAR(large.y0, small.y0 * 1.8, 4);
    EXPECT_NEAR(large.y1, small.y1 * 1.8, 4);
}

// Brightness (R + G + B) of pixel i of a packed RGB picture.
int brightnessAt(const std::string& rgb, size_t i) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&rgb[i * 3]);
    return p[0] + p[1] + p[2];
}

// --supersample 2: the knot's silhouette against black space (pixels of the knot's part of
// the plain still whose 3 × 3 neighbourhood holds both black and the bright knot) has more
// values between the two than the plain still, while 8 × 8 blocks everywhere keep their mean.
TEST(DemoCapture, SupersampledStillHasSmoothEdgesAndTheSamePictureElsewhere) {
    ScratchDir scratch;
    const std::string plain = scratch.path("plain.mkv"), smooth = scratch.path("smooth.mkv");
    ASSERT_EQ(capture({plain, "--lossless", "--from", "5", "--to", "5.01"}).status, 0);
    const CaptureRun run = capture({smooth, "--lossless", "--from", "5", "--to", "5.01", "--supersample", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string a = decodedPictures(plain), b = decodedPictures(smooth);
    constexpr int W = 800, H = 600;
    ASSERT_EQ(a.size(), size_t{W} * H * 3);
    ASSERT_EQ(b.size(), a.size());

    long silhouette = 0, plainBetween = 0, smoothBetween = 0;
    for (int y = 1; y < H - 1; ++y)
        for (int x = 200; x < 600; ++x) {
            int low = 765, high = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int v = brightnessAt(a, static_cast<size_t>(y + dy) * W + x + dx);
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
            if (low >= 30 || high - low <= 240) continue;
            ++silhouette;
            const size_t i = static_cast<size_t>(y) * W + x;
            plainBetween += brightnessAt(a, i) > 45 && brightnessAt(a, i) < 720;
            smoothBetween += brightnessAt(b, i) > 45 && brightnessAt(b, i) < 720;
        }
    std::cout << "silhouette " << silhouette << " pixels; between black and the knot: plain " << plainBetween
              << ", supersampled " << smoothBetween << "\n";
    ASSERT_GT(silhouette, 1000);
    EXPECT_GT(smoothBetween, plainBetween * 115 / 100);  // measured: 1863 and 2387

    long blocksOff = 0;
    for (int by = 0; by < H; by += 8)
        for (int bx = 0; bx < W; bx += 8)
            for (int c = 0; c < 3; ++c) {
                int sumA = 0, sumB = 0;
                for (int y = by; y < by + 8; ++y)
                    for (int x = bx; x < bx + 8; ++x) {
                        const size_t i = (static_cast<size_t>(y) * W + x) * 3 + c;
                        sumA += static_cast<unsigned char>(a[i]);
                        sumB += static_cast<unsigned char>(b[i]);
                    }
                EXPECT_LE(std::abs(sumA - sumB), 24 * 64) << "block at " << bx << "," << by;
                if (std::abs(sumA - sumB) > 4 * 64) {
                    ++blocksOff;
                    break;
                }
            }
    EXPECT_LT(blocksOff, (W / 8) * (H / 8) / 100);  // measured: 27 of 7500
}

TEST(DemoCapture, WholeDemoAsDefaultMp4) {
    ScratchDir scratch;
    const std::string video = scratch.path("demo.mp4");
    const CaptureRun run = capture({video}, dataDir(), {}, 1750.0);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("wrote"), std::string::npos) << run.err;

    // Each stream's codec and length, and the video's packets counted from the container
    // without decoding them: in H.264 from the capture one packet holds one frame.
    auto probe = [&](const char* stream, const char* entries, bool countPackets = false) {
        std::vector<std::string> args{"-v", "error", "-of", "default=nw=1:nk=1", "-select_streams", stream,
                                      "-show_entries", entries, video};
        if (countPackets) args.insert(args.begin(), "-count_packets");
        return programOutput("ffprobe", args);
    };
    EXPECT_EQ(probe("v:0", "stream=codec_name,nb_read_packets", true), "h264\n5400\n");
    EXPECT_NEAR(std::atof(probe("v:0", "stream=duration").c_str()), 90.0, 1.0 / 60);
    EXPECT_NEAR(std::atof(probe("a:0", "stream=duration").c_str()), 90.0, 1.0 / 60);
    EXPECT_EQ(probe("a:0", "stream=codec_name"), "aac\n");
    // Every packet decodes without a complaint: the file's one decode.
    const ProgramRun decode = runProgram("ffmpeg", {"-v", "error", "-i", video, "-f", "null", "-"});
    EXPECT_EQ(decode.status, 0);
    EXPECT_EQ(decode.out + decode.err, "");
    EXPECT_EQ(filesIn(scratch.dir()), std::vector<std::string>{"demo.mp4"});
}

TEST(DemoCapture, MissingDataFilesGiveTheDemosMessagesAndTheCaptureGoesOn) {
    ScratchDir data;
    for (const char* name : {"b2.ebr", "box.ebr", "hisphere.ebr", "zkube.ebr", "smult.ebr", "okube.ebr",
                             "current2.jpg", "red.png", "brvnet01.png", "star.png", "blue.jpg",
                             "texture.jpg", "brvbth02.PNG", "macgyver.jpg"})
        ASSERT_EQ(symlink((dataDir() + "/" + name).c_str(), data.path(name).c_str()), 0);
    // Without ledd.ebr, tvshop.jpg and long.ogg; run from elsewhere with --data.
    ScratchDir out;
    const std::string video = out.path("gaps.mkv");
    const CaptureRun run = capture({video, "--lossless", "--data", data.dir(), "--from", "30", "--to", "30.1"}, out.dir());
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* message : {"ledd.ebr: Error: .ebr file not found", "tvshop.jpg: Unable to load JPG File!",
                                "BASS: BASS error, file not found?"})
        EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
    // The sound track is there, as long as the pictures, and silent.
    const std::string sound = decodedSound(video);
    EXPECT_EQ(sound.size(), 4410u * 4);
    EXPECT_EQ(sound.find_first_not_of('\0'), std::string::npos);
    EXPECT_EQ(decodedPictures(video).size(), 6u * 800 * 600 * 3);
}

TEST(DemoCapture, AFifoInTheMusicsPlaceIsRefusedAtOnceAsTheDemoRefusesIt) {
    // No writer ever comes to the FIFO: a capture that waited on it would never end, and is
    // stopped after a generous limit instead.
    ScratchDir data, out;
    for (const std::string& name : filesIn(dataDir())) {
        if (name == "long.ogg") continue;
        ASSERT_EQ(symlink((dataDir() + "/" + name).c_str(), data.path(name).c_str()), 0);
    }
    ASSERT_EQ(mkfifo(data.path("long.ogg").c_str(), 0600), 0);
    const CaptureRun run =
        capture({out.path("fifo.mkv"), "--data", data.dir(), "--from", "30", "--to", "30.1"}, out.dir(), {}, 60.0);
    ASSERT_EQ(run.status, 0) << "not ended after 60 s, or failed:\n" << run.err;
    EXPECT_NE(run.err.find("BASS: BASS error, file not found?"), std::string::npos) << run.err;
}

// Status 1 for a failure, 2 for a bad command line.
TEST(DemoCapture, FailuresAreOneLineWithTheirStatusAndLeaveNoFile) {
    ScratchDir scratch;
    // An encoder that takes a little and then fails, as a full disk would make it.
    ScratchDir fakeBin;
    {
        std::ofstream script(fakeBin.path("ffmpeg"));
        script << "#!/bin/sh\nhead -c 5000000 >/dev/null\necho 'No space left on device' >&2\nexit 1\n";
    }
    chmod(fakeBin.path("ffmpeg").c_str(), 0755);
    // One that a signal ends, as the C library's abort() on a corrupted heap does, and one
    // that fails on a full disk naming the file it was given.
    ScratchDir abortBin, fullBin;
    writeScript(abortBin, "ffmpeg",
                "ulimit -c 0\nhead -c 5000000 >/dev/null\necho 'free(): corrupted unsorted chunks' >&2\n"
                "kill -ABRT $$\n");
    writeScript(fullBin, "ffmpeg",
                "cat <&3 >/dev/null & cat >/dev/null; wait\nfor last; do :; done\n"
                "echo \"Error writing trailer of $last: No space left on device\" >&2\nexit 1\n");
    // Encoders that end with status 0 all the same: one after an error line, one that writes nothing.
    ScratchDir quietFullBin, nothingBin;
    writeScript(quietFullBin, "ffmpeg",
                "cat <&3 >/dev/null & cat >/dev/null; wait\nfor last; do :; done\n"
                "echo \"Error writing trailer of $last: No space left on device\" >&2\n");
    writeScript(nothingBin, "ffmpeg", "cat <&3 >/dev/null & cat >/dev/null; wait\n");
    ScratchDir emptyBin;
    // TMPDIR, where the encoder's messages are kept, naming no folder.
    ScratchDir elsewhere;
    const std::string noFolder = elsewhere.path("missing"), aFile = elsewhere.path("file");
    writeText(aFile, "");
    const std::string xvfbPath = "/usr/bin:/bin";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string message;
        int status = 1;
    };
    const Case cases[] = {
        {"no ffmpeg", {scratch.path("a.mp4"), "--to", "0.1"}, {{"PATH", emptyBin.dir()}}, "ffmpeg not found on PATH"},
        {"no such folder", {scratch.path("missing/a.mp4"), "--to", "0.1"}, {}, "cannot write"},
        {"encoder fails", {scratch.path("a.mp4"), "--to", "5"}, {{"PATH", fakeBin.dir() + ":" + xvfbPath}},
         "the encoder failed: No space left on device"},
        {"encoder aborts", {scratch.path("a.mp4"), "--to", "5"}, {{"PATH", abortBin.dir() + ":" + xvfbPath}},
         "the encoder failed: ffmpeg was ended by signal 6 (SIGABRT); its last line: free(): corrupted unsorted chunks"},
        {"full disk", {scratch.path("a.mp4"), "--to", "0.1"}, {{"PATH", fullBin.dir() + ":" + xvfbPath}},
         "the encoder failed: Error writing trailer of " + scratch.path("a.mp4") + ": No space left on device"},
        {"full disk, status 0", {scratch.path("a.mp4"), "--to", "0.1"}, {{"PATH", quietFullBin.dir() + ":" + xvfbPath}},
         "the encoder failed: Error writing trailer of " + scratch.path("a.mp4") + ": No space left on device"},
        {"nothing written", {scratch.path("a.mp4"), "--to", "0.1"}, {{"PATH", nothingBin.dir() + ":" + xvfbPath}},
         "the encoder failed: it wrote nothing to " + scratch.path("a.mp4")},
        {"TMPDIR missing", {scratch.path("a.mkv"), "--lossless", "--to", "0.1"}, {{"TMPDIR", noFolder}},
         "cannot make the scratch file for ffmpeg's messages in " + noFolder + " (TMPDIR): No such file or directory"},
        {"TMPDIR a file", {scratch.path("a.mkv"), "--lossless", "--to", "0.1"}, {{"TMPDIR", aFile}},
         "cannot make the scratch file for ffmpeg's messages in " + aFile + " (TMPDIR): Not a directory"},
        {"data not a folder", {scratch.path("a.mp4"), "--data", scratch.path("nowhere")}, {}, "--data: not a folder"},
        {"unknown format", {scratch.path("a.avi")}, {}, ".mp4, .mkv or .webm", 2},
        {"lossless webm", {scratch.path("a.webm"), "--lossless"}, {}, "need a .mkv file", 2},
        {"odd size", {scratch.path("a.mp4"), "--size", "801x600"}, {}, "even width and height", 2},
        {"empty span", {scratch.path("a.mp4"), "--from", "40", "--to", "40"}, {}, "--from must come before --to", 2},
        {"bad fps", {scratch.path("a.mp4"), "--fps", "0"}, {}, "--fps: 0 is not a whole number from 1 to 240", 2},
        {"unknown option", {scratch.path("a.mp4"), "--bogus"}, {}, "unknown option --bogus", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CaptureRun run = capture(c.args, dataDir(), c.env, 120.0);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // One line, the last: after any progress lines, before nothing.
        const std::string last = lastLine(run.err);
        EXPECT_EQ(last.rfind("demo-capture: ", 0), 0u) << run.err;
        EXPECT_NE(last.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(filesIn(scratch.dir()), std::vector<std::string>{}) << "left behind";
    }
}

// A disk that fills up under the capture, leaving no room for the file's end (the encoder then
// ends with status 0 unless told otherwise): a failure with its reason, and no file.
TEST(DemoCapture, AFullDiskIsAFailureWithItsReasonAndLeavesNoFile) {
    for (const char* format : {"mp4", "mkv", "webm"}) {
        SCOPED_TRACE(format);
        SmallFileSystem disk(5 << 20, 8 << 10);
        if (!disk.ok()) GTEST_SKIP() << disk.why();
        const std::string video = disk.path(std::string("v.") + format);
        const CaptureRun run = capture({video, "--from", "30", "--to", "32", "--fps", "10", "--size", "320x240"});
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string last = lastLine(run.err);
        EXPECT_EQ(last.rfind("demo-capture: the encoder failed: ", 0), 0u) << run.err;
        EXPECT_NE(last.find(video + ": No space left on device"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("wrote"), std::string::npos) << run.err;
        EXPECT_EQ(filesIn(disk.dir()), std::vector<std::string>{SmallFileSystem::filler()});
    }
}

// In a folder that holds none of the demo's files, named or the working one, both tools stop
// before they start a server or an encoder: one line naming the folder, status 1, no file.
TEST(DemoCapture, AFolderWithoutTheDemosFilesIsOneLineAndNoFile) {
    ScratchDir empty, out;
    const std::string emptyDir = std::filesystem::canonical(empty.dir()).string();
    struct Case {
        const char* tool;
        std::vector<std::string> args;
        std::string workDir;
        std::string named;  // the folder the line names
    };
    const Case cases[] = {
        {"demo-capture", {out.path("a.mp4")}, empty.dir(), emptyDir},
        {"demo-capture", {out.path("a.mp4"), "--data", empty.dir()}, out.dir(), empty.dir()},
        {"demo-frames", {"--out", out.path("frames"), "--sheet", out.path("s.png"), "1"}, empty.dir(), emptyDir},
        {"demo-frames", {"--data", empty.dir(), "--out", "frames", "1"}, out.dir(), empty.dir()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + (c.workDir == out.dir() ? " --data" : " in the folder"));
        ToolProcess process(c.args, c.workDir, {}, c.tool);
        ASSERT_TRUE(process.started());
        ASSERT_TRUE(process.waitExit(60.0));
        EXPECT_EQ(process.status(), 1);
        EXPECT_EQ(process.err(), std::string(c.tool) + ": no demo data in " + c.named +
                                     ": run it in build/data, or name the folder with --data\n");
        EXPECT_EQ(process.out(), "");
        EXPECT_EQ(filesIn(out.dir()), std::vector<std::string>{}) << "left behind";
        EXPECT_EQ(filesIn(empty.dir()), std::vector<std::string>{}) << "left behind";
    }
}

TEST(DemoCapture, CtrlCStopsTheEncoderAndLeavesNoFile) {
    ScratchDir scratch;
    ToolProcess process({scratch.path("stopped.mp4"), "--to", "20"});
    ASSERT_TRUE(process.started());
    // Wait until it is well under way: the first tenth (2 s of the demo) written.
    const double deadline = monotonicSeconds() + 120.0;
    while (process.err().find("10 %") == std::string::npos && monotonicSeconds() < deadline)
        usleep(100000);
    ASSERT_NE(process.err().find("10 %"), std::string::npos) << process.err();
    process.signal(SIGINT);
    ASSERT_TRUE(process.waitExit(30.0));
    EXPECT_EQ(process.status(), 130);
    EXPECT_NE(process.err().find("stopped"), std::string::npos) << process.err();
    EXPECT_EQ(filesIn(scratch.dir()), std::vector<std::string>{});
    // No encoder is left writing into the folder.
    EXPECT_EQ(processesNaming(scratch.dir()), std::vector<int>{});
}

// A stop at any moment ends the capture within moments and leaves nothing behind, no file and
// no process: while the private X server starts, with the encoder stopped (SIGSTOP) so that it
// reads nothing more, in the middle of a run, and while the encoder finishes the file.
TEST(DemoCapture, EveryStopEndsItAtOnceAndLeavesNothing) {
    // An X server that never comes up, and an encoder that reads everything and then takes its
    // time over the file's end. Their "linger" (sleep) names its folder in its command line.
    ScratchDir slowXvfb, slowEncoder;
    for (const ScratchDir* dir : {&slowXvfb, &slowEncoder})
        ASSERT_EQ(symlink("/bin/sleep", dir->path("linger").c_str()), 0);
    writeScript(slowXvfb, "Xvfb", "exec \"$(dirname \"$0\")/linger\" 60\n");
    writeScript(slowEncoder, "ffmpeg", "cat <&3 >/dev/null & cat >/dev/null; wait\n\"$(dirname \"$0\")/linger\" 60\n");
    const std::string system = "/usr/bin:/bin";
    struct Case {
        const char* what;
        std::vector<std::string> span;
        std::string path;     // the capture's PATH; empty: the test's own
        const char* line;     // the capture is under way once this is on its stderr…
        const char* process;  // …or once one of its processes has this in its command line
        bool haltEncoder;
        int sig;
        int status;
    };
    const Case cases[] = {
        {"SIGTERM while the X server starts", {"--to", "1"}, slowXvfb.dir() + ":" + system, nullptr, "linger", false,
         SIGTERM, 143},
        {"Ctrl-C with the encoder stopped", {"--to", "20"}, "", "10 %", nullptr, true, SIGINT, 130},
        {"SIGHUP mid-run", {"--to", "20"}, "", "10 %", nullptr, false, SIGHUP, 129},
        {"Ctrl-C while the encoder finishes", {"--to", "0.5"}, slowEncoder.dir() + ":" + system, nullptr, "linger",
         false, SIGINT, 130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir scratch;
        const std::string out = scratch.path("stopped.mp4");
        std::vector<std::string> args{out};
        args.insert(args.end(), c.span.begin(), c.span.end());
        std::map<std::string, std::string> env;
        if (!c.path.empty()) env["PATH"] = c.path;
        ToolProcess process(args, dataDir(), env);
        ASSERT_TRUE(process.started());

        int pid = 0;
        std::vector<int> started;  // everything the capture has started by the stop
        bool underWay = false;
        for (const double deadline = monotonicSeconds() + 120.0; !underWay && monotonicSeconds() < deadline;) {
            usleep(50000);
            pid = captureWriting(out);
            if (!pid) continue;
            started = descendantsOf(pid);
            if (c.line) underWay = process.err().find(c.line) != std::string::npos;
            for (int child : started)
                underWay = underWay || (c.process && commandLine(child).find(c.process) != std::string::npos);
        }
        ASSERT_TRUE(underWay) << process.err();
        if (c.haltEncoder) {
            for (int child : started)
                if (commandLine(child).rfind("ffmpeg ", 0) == 0) kill(child, SIGSTOP);
            sleep(1);  // the pipes fill up; the capture's writes wait
        }

        const double signalled = monotonicSeconds();
        kill(pid, c.sig);
        ASSERT_TRUE(process.waitExit(60.0));
        const double took = monotonicSeconds() - signalled;
        std::printf("[ stopped  ] %s: ended %.2f s after the signal\n", c.what, took);
        // Well under a second on an idle machine; the bound leaves room for a loaded one.
        EXPECT_LT(took, 10.0);
        EXPECT_EQ(process.status(), c.status);
        const std::string err = process.err();
        EXPECT_NE(err.find("demo-capture: stopped; " + out + " not written"), std::string::npos) << err;
        EXPECT_EQ(err.find("no private Xvfb"), std::string::npos) << err;
        EXPECT_EQ(filesIn(scratch.dir()), std::vector<std::string>{});
        // Nothing it started is left (a moment allowed for the kernel to take the last).
        std::vector<int> left = started;
        for (const double deadline = monotonicSeconds() + 5.0; !left.empty() && monotonicSeconds() < deadline;) {
            const std::vector<int> running = runningProcesses();
            left.erase(std::remove_if(left.begin(), left.end(), [&](int p) {
                           return std::find(running.begin(), running.end(), p) == running.end();
                       }),
                       left.end());
            usleep(20000);
        }
        for (int p : left) ADD_FAILURE() << "left running: " << commandLine(p);
    }
}

// The private X server lost once the last frame is drawn, while the encoder finishes: the
// file is complete, kept and reported as written.
TEST(DemoCapture, AFileWrittenBeforeTheXServerIsLostIsKept) {
    ScratchDir scratch, slowEncoder;
    writeScript(slowEncoder, "ffmpeg",
                "cat <&3 >/dev/null & cat >/dev/null; wait\nsleep 2\nfor last; do :; done\necho encoded >\"$last\"\n");
    const std::string out = scratch.path("kept.mp4");
    ToolProcess process({out, "--to", "0.5"}, dataDir(), {{"PATH", slowEncoder.dir() + ":/usr/bin:/bin"}});
    ASSERT_TRUE(process.started());
    int xvfb = 0;
    for (const double deadline = monotonicSeconds() + 120.0; !xvfb && monotonicSeconds() < deadline;) {
        usleep(20000);
        if (process.err().find("100 %") == std::string::npos) continue;
        const int capture = captureWriting(out);
        for (int child : capture ? descendantsOf(capture) : std::vector<int>{})
            if (commandLine(child).rfind("Xvfb ", 0) == 0) xvfb = child;
    }
    ASSERT_NE(xvfb, 0) << process.err();
    kill(xvfb, SIGKILL);
    ASSERT_TRUE(process.waitExit(60.0));
    EXPECT_EQ(process.status(), 0) << process.err();
    EXPECT_NE(process.err().find("demo-capture: wrote " + out), std::string::npos) << process.err();
    EXPECT_EQ(readText(out), "encoded\n");
}
