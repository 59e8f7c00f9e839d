// What an intro frame costs to draw, beside the floor for its pixels: the same number of
// screenfuls of textured, blended quads. The intro's frames are those of a 60-frames-a-second
// run spread over its 30 seconds (a replayed run, so the starfield stands where the demo's
// would), each drawn and finished (glFinish) without being presented; presenting is timed on
// its own, as it is the X server's copy of the picture and not the frame's drawing. Then the
// frame's parts alone (the clear, the 1000 streaks, the knot), so the time beyond the fill
// shows where it goes. The kinds are timed in alternating rounds in one process; each figure
// is the median over the rounds of the round's mean, wall and process CPU (the GL driver's
// threads included).
//
//   intro_bench [DATA_DIR] [ROUNDS]   (defaults: the build's data folder, 9 rounds)
#define GL_GLEXT_PROTOTYPES
#include "drawing_bench.h"
#include "frame_replay.h"
#include "intro_scene.h"
#include "monotonic_clock.h"
#include "starfield.h"
#include "timeline.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The intro frames measured: every 30th frame of the run, so 60 frames over 30 seconds.
constexpr long frameStep = 30;
constexpr long frameCount = replayFramesPerSecond * static_cast<long>(introSeconds) / frameStep;

struct Kind {
    const char* what;
    std::function<void(long frame)> draw;  // one frame's drawing, without glFinish
    std::vector<double> wall, cpu;         // per round: ms per frame
};

// Draws `area` screenfuls (may be fractional) of the textured quad with blending: whole
// screens, then the rest as a band across the top.
void drawScreenfuls(double area, Texture& texture) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    texture.bind();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBegin(GL_QUADS);
    for (double left = area; left > 0; left -= 1.0) {
        const float h = static_cast<float>(std::min(left, 1.0));
        glTexCoord2f(0, 0);
        glVertex2f(0, 0);
        glTexCoord2f(1, 0);
        glVertex2f(1, 0);
        glTexCoord2f(1, h);
        glVertex2f(1, h);
        glTexCoord2f(0, h);
        glVertex2f(0, h);
    }
    glEnd();
    glDisable(GL_BLEND);
    texture.unbind();
}

void clearFrame() {
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

int main(int argc, char** argv) {
    const char* dataDir = argc > 1 ? argv[1] : DEMO_DATA_DIR;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    DrawingBench bench("intro_bench", dataDir);
    if (!bench.ok()) return 1;
    GLWindow& window = bench.window();
    DemoAssets& assets = bench.assets();
    printLoadAverage("at start");

    // The intro's fragments that reach the picture (the knot and the streaks; the clear is
    // one screenful more), counted once over the measured frames.
    double fragments = 0.0;
    {
        ReplayedRun run;
        GLuint query = 0;
        glGenQueries(1, &query);
        for (long k = 0; k < frameCount; ++k) {
            glBeginQuery(GL_SAMPLES_PASSED, query);
            run.drawFrame(timeOfFrame(k * frameStep), assets);
            glEndQuery(GL_SAMPLES_PASSED);
            GLuint samples = 0;
            glGetQueryObjectuiv(query, GL_QUERY_RESULT, &samples);
            fragments += samples;
        }
        glDeleteQueries(1, &query);
    }
    const double screen = static_cast<double>(screenWidth) * screenHeight;
    const double drawnScreens = fragments / frameCount / screen;
    std::printf("intro frames drawn: %.2f screenfuls of fragments each beside the clear\n", drawnScreens);

    ReplayedRun run;
    std::vector<Kind> kinds = {
        {"intro frame (replayed run)", [&](long k) { run.drawFrame(timeOfFrame(k * frameStep), assets); }, {}, {}},
        {"reference: clear + as many textured blended quads",
         [&](long) {
             clearFrame();
             drawScreenfuls(drawnScreens, assets.current2);
         },
         {}, {}},
        {"  the clear alone", [&](long) { clearFrame(); }, {}, {}},
        {"  clear + the 1000 streaks",
         [&](long k) {
             run.advanceTo(timeOfFrame(k * frameStep));
             clearFrame();
             setIntroView();
             drawStarfield(run.starfield());
         },
         {}, {}},
        {"  clear + the knot untextured (its triangles alone)",
         [&](long k) {
             clearFrame();
             setIntroView();
             glPushMatrix();
             placeIntroModel(timeOfFrame(k * frameStep));
             assets.b2.draw();
             glPopMatrix();
         },
         {}, {}},
        {"  clear + the knot (sphere-mapped)",
         [&](long k) {
             clearFrame();
             setIntroView();
             glColor3ub(255, 255, 255);
             drawIntroModel(timeOfFrame(k * frameStep), assets.b2, assets.current2);
         },
         {}, {}},
        {"presenting a frame (buffer swap to the X server)", [&](long) { window.present(); }, {}, {}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (Kind& kind : kinds) {
            glFinish();
            const double wall = monotonicSeconds(), cpu = processCpuSeconds();
            for (long k = 0; k < frameCount; ++k) {
                kind.draw(k);
                glFinish();
            }
            kind.wall.push_back((monotonicSeconds() - wall) * 1000.0 / frameCount);
            kind.cpu.push_back((processCpuSeconds() - cpu) * 1000.0 / frameCount);
        }
    }
    const double reference = median(kinds[1].cpu);
    std::printf("median of %d alternating rounds of %ld frames     wall ms   CPU ms   CPU / reference\n", rounds,
                frameCount);
    for (const Kind& kind : kinds)
        std::printf("%-55s %7.2f  %7.2f   %.2f\n", kind.what, median(kind.wall), median(kind.cpu),
                    median(kind.cpu) / reference);
    printLoadAverage("at end");
    return 0;
}
