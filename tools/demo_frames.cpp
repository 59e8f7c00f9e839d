// demo-frames: draws chosen scene times of the demo offscreen with the real assets, as a run
// at 60 frames a second shows them, and writes each as a PNG, optionally tiled into a
// labelled contact sheet.
//
//   demo-frames [--data DIR] [--out DIR] [--sheet FILE.png] T...
//
// Run it from the data folder (the demo's working directory), or name that folder with
// --data, so that a folder of replaced files can be previewed from anywhere; installed, it reads
// the installed data where the working folder has no music. It draws at 800 × 600 in the
// demo's own window class on a private Xvfb that it starts and stops itself, so it needs no
// display and leaves a user's desktop alone (where Xvfb cannot start, it falls back to a plain
// window on DISPLAY). Each frame goes to DIR/frame_<T>.png with T as given. Message boxes (a
// missing asset) go to stderr. Exit status 0 when every file was written, 1 on bad usage or a
// data folder that holds none of the demo's files, 2 when the GL context or a file failed.
#include "back_buffer.h"
#include "data_folder.h"
#include "demo_assets.h"
#include "demo_frames_sheet.h"
#include "frame_replay.h"
#include "gl_window.h"
#include "image_files.h"
#include "timeline.h"
#include "xvfb_server.h"

#include <GL/gl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: demo-frames [--data DIR] [--out DIR] [--sheet FILE.png] T...\n"
                 "  T: scene time in seconds, 0 <= T < %g (intro before %g, main scene after)\n"
                 "  --data DIR: read the demo's files from DIR instead of the working folder (an\n"
                 "  installed demo-frames reads the installed data where the working folder has no music)\n",
                 static_cast<double>(timelineSeconds), static_cast<double>(introSeconds));
}

bool parseTime(const char* text, float& t) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) return false;
    if (value < 0.0 || value >= timelineSeconds) return false;
    t = static_cast<float>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir = ".";
    std::string sheetPath;
    std::string dataDir;
    std::vector<float> times;
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--out" || arg == "--sheet") && i + 1 < argc) {
            (arg == "--out" ? outDir : sheetPath) = argv[++i];
        } else if (arg == "--data" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            float t = 0.0f;
            if (!parseTime(argv[i], t)) {
                std::fprintf(stderr, "demo-frames: not a scene time: %s\n", argv[i]);
                usage();
                return 1;
            }
            times.push_back(t);
            names.push_back(arg);
        }
    }
    if (times.empty()) {
        usage();
        return 1;
    }
    if (dataDir.empty()) dataDir = defaultDataFolder("demo-frames");
    std::string error;
    if (!dataDir.empty() && !enterDataFolder(dataDir, {&outDir, &sheetPath}, error)) {
        std::fprintf(stderr, "demo-frames: --data %s: %s\n", dataDir.c_str(), error.c_str());
        return 1;
    }
    // Pictures of nothing at all (the wrong folder) are a failure, told before anything starts.
    if (!holdsDemoData("demo-frames", dataDir)) return 1;
    if (mkdir(outDir.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "demo-frames: cannot create %s: %s\n", outDir.c_str(),
                     std::strerror(errno));
        return 2;
    }

    // A tool must never wait on a message box nobody can see.
    setenv("DEMO_MSGBOX", "stderr", 0);
    // The shared server outlives the window system's own exit-time cleanup. Without it the
    // frames are drawn in a plain window on DISPLAY, never switching a real screen's mode.
    const bool privateServer = XvfbServer::shared().ok();
    if (!privateServer) std::fprintf(stderr, "demo-frames: no private Xvfb; using DISPLAY as set\n");
    GLWindow window(screenWidth, screenHeight, 32, privateServer, "demo-frames");
    if (!window.hrc) {
        std::fprintf(stderr, "demo-frames: no GL context\n");
        return 2;
    }
    DemoAssets assets;

    bool ok = true;
    std::vector<Picture> frames;
    std::vector<std::string> labels;
    for (size_t i = 0; i < times.size(); ++i) {
        renderReplayedFrame(times[i], assets);
        Picture frame = readBackBuffer(screenWidth, screenHeight);
        const std::string path = outDir + "/frame_" + names[i] + ".png";
        ok = writePicture(path.c_str(), frame) && ok;
        if (!sheetPath.empty()) {
            char label[32];
            std::snprintf(label, sizeof label, "%g s", static_cast<double>(times[i]));
            labels.push_back(label);
            frames.push_back(std::move(frame));
        }
    }
    if (!sheetPath.empty()) {
        const Picture sheet = contactSheet(frames, labels, 200, 150, 4);
        ok = writePicture(sheetPath.c_str(), sheet) && ok;
    }
    return ok ? 0 : 2;
}
