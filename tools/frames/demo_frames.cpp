// demo-frames: draws chosen scene times of the demo offscreen with the real assets, as a run
// at 60 frames a second shows them, and writes each as a PNG, optionally tiled into a
// labelled contact sheet.
//
//   demo-frames [--data DIR] [--out DIR] [--sheet FILE.png] [--size WxH] T...
//
// Run it from the data folder (the demo's working directory), or name that folder with
// --data, so that a folder of replaced files can be previewed from anywhere; installed, it reads
// the installed data where the working folder has no music. It draws at 800 × 600 (or at
// --size, natively, as demo-capture and the demo on a larger screen draw, other shapes than
// 4:3 between black bars) in the demo's own window class on a private Xvfb of that size that
// it starts and stops itself, so it needs no
// display and leaves a user's desktop alone (where Xvfb cannot start, it falls back to a plain
// window on DISPLAY). Each frame goes to DIR/frame_<T>.png with T as given; with --sheet the
// sheet alone is written unless --out asks for the frames too. Message boxes (a
// missing asset) go to stderr. Exit status 0 when every file was written, 2 on a bad command
// line, 1 on any failure (a data folder that holds none of the demo's files, no GL context, a
// file not written).
#include "back_buffer.h"
#include "command_line.h"
#include "data_folder.h"
#include "demo_assets.h"
#include "demo_frames_sheet.h"
#include "frame_replay.h"
#include "gl_window.h"
#include "image_files.h"
#include "output_file.h"
#include "picture_fit.h"
#include "timeline.h"
#include "xvfb_server.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* kProgram = "demo-frames";

// A picture under the file's temporary name, renamed into place once whole: a stop or a
// failure on the way leaves no half-written file, and its one line names the file as given.
bool writeWhole(OutputFile& file, const Picture& picture) {
    std::string error;
    if (!file.ready(kProgram)) return false;
    if (!writePicture(file.temporary().c_str(), picture, error)) return file.fail(kProgram, error);
    return file.commit(kProgram);
}

std::string usage() {
    char text[1000];
    std::snprintf(text, sizeof text,
                  "usage: demo-frames [--data DIR] [--out DIR] [--sheet FILE.png] [--size WxH] T...\n"
                  "  T: scene time in seconds, 0 <= T < %g (intro before %g, main scene after)\n"
                  "  --out DIR: write each frame as DIR/frame_T.png (default: the working folder)\n"
                  "  --sheet FILE.png: a labelled contact sheet of the frames, written alone\n"
                  "  unless --out is given too\n"
                  "  --size WxH: the frames' size (default 800x600), each side from 16 to 8192, drawn\n"
                  "  at that size; other shapes than 4:3 get black bars\n"
                  "  --data DIR: read the demo's files from DIR instead of the working folder (an\n"
                  "  installed demo-frames reads the installed data where the working folder has no music)\n"
                  "  Status: 0 every file written, 1 a failure, 2 a bad command line.\n",
                  static_cast<double>(timelineSeconds), static_cast<double>(introSeconds));
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir = ".";
    std::string sheetPath;
    std::string dataDir;
    std::vector<float> times;
    CLI::App app("", kProgram);
    setUpCommand(app, usage());
    const CLI::Option* outOption = app.add_option("--out", outDir);
    app.add_option("--sheet", sheetPath);
    app.add_option("--data", dataDir);
    int width = screenWidth, height = screenHeight;
    std::string sizeText;
    app.add_option("--size", sizeText)->check(demoPictureSize(width, height));
    char sceneTime[64];
    std::snprintf(sceneTime, sizeof sceneTime, "a scene time from 0 to under %g", static_cast<double>(timelineSeconds));
    CLI::Option* timeOption = app.add_option("T", times)->required()->check(
        numberCheck(sceneTime, [](double t) { return t >= 0.0 && t < timelineSeconds; }));
    int status = kSuccess;
    if (endsAtParse(parseCommandLine(app, argc, argv), status)) return status;
    const std::vector<std::string> names = timeOption->results();  // each time as given, for the file name
    // A sheet is what was asked for: the frames themselves only when a folder is named for them.
    const bool writeFrames = sheetPath.empty() || outOption->count() > 0;

    if (dataDir.empty()) dataDir = defaultDataFolder("demo-frames");
    std::string error;
    if (!dataDir.empty() && !enterDataFolder(dataDir, {&outDir, &sheetPath}, error)) {
        return fail(kProgram, "--data " + dataDir + ": " + error);
    }
    // Pictures of nothing at all (the wrong folder) are a failure, told before anything starts.
    if (!holdsDemoData(kProgram, dataDir)) return kFailure;
    if (writeFrames) {
        if (mkdir(outDir.c_str(), 0777) != 0 && errno != EEXIST)
            return fail(kProgram, "cannot create " + outDir + ": " + std::strerror(errno));
        struct stat out {};
        if (stat(outDir.c_str(), &out) != 0 || !S_ISDIR(out.st_mode))
            return fail(kProgram, "--out " + outDir + ": not a folder");
    }
    // A sheet that cannot be written is told before anything is drawn.
    std::unique_ptr<OutputFile> sheetFile;
    if (!sheetPath.empty()) {
        sheetFile = std::make_unique<OutputFile>(sheetPath);
        if (!sheetFile->ready(kProgram)) return kFailure;
    }

    // A tool must never wait on a message box nobody can see.
    // A screen the size of the frames, shared so that it outlives the window system's own
    // exit-time cleanup. Without it the frames are drawn in a plain window on DISPLAY, never
    // switching a real screen's mode.
    const bool privateServer =
        XvfbServer::startForDrawing(kProgram, std::to_string(width) + "x" + std::to_string(height) + "x24");
    GLWindow window(width, height, 32, privateServer, kProgram);
    if (!window.hrc) return fail(kProgram, "no GL context");
    const Viewport view = centredFit(screenWidth, screenHeight, width, height);
    glViewport(view.x, view.y, view.width, view.height);
    DemoAssets assets;

    bool ok = true;
    std::vector<Picture> frames;
    std::vector<std::string> labels;
    for (size_t i = 0; i < times.size(); ++i) {
        renderReplayedFrame(times[i], assets);
        Picture frame = readBackBuffer(width, height);
        if (writeFrames) {
            OutputFile file(outDir + "/frame_" + names[i] + ".png");
            ok = writeWhole(file, frame) && ok;
        }
        if (!sheetPath.empty()) {
            char label[32];
            std::snprintf(label, sizeof label, "%g s", static_cast<double>(times[i]));
            labels.push_back(label);
            frames.push_back(std::move(frame));
        }
    }
    if (sheetFile) ok = writeWhole(*sheetFile, contactSheet(frames, labels, 200, 150, 4)) && ok;
    return ok ? kSuccess : kFailure;
}
