// The demo with its clock held, for tests that compare what a desktop shows with demo-frames:
// it opens the demo's window exactly as the demo does (GLWindow, 800 × 600 fullscreen, through
// the window layer) and shows the frame of the scene time given, drawn as a run at 60 frames
// a second draws it, again and again until its window is closed or it is stopped.
//
//   held_frame_demo T      (in the data folder)
#include "demo_assets.h"
#include "frame_replay.h"
#include "gl_window.h"
#include "timeline.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: held_frame_demo T\n");
        return 2;
    }
    const float t = std::strtof(argv[1], nullptr);
    GLWindow window(screenWidth, screenHeight, 32, true, "Demo");
    if (!window.hrc) return 1;
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    DemoAssets assets;
    do {
        renderReplayedFrame(t, assets);
    } while (window.present());
    return 0;
}
