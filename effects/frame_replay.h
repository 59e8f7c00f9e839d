// Draws the frame that a run at 60 frames a second shows at a given scene time, without
// running the frames before it: the starfield and the pulse machine, the two things that
// carry over from frame to frame, are brought forward by computation. Used by the frame tool,
// the capture tool, the tests and the benchmarks.
#pragma once

#include "demo_assets.h"
#include "demo_run.h"
#include "main_scene.h"
#include "starfield.h"
#include "timeline.h"

#include <vector>

constexpr int replayFramesPerSecond = 60;
// The replayed run's timeline: its clock reading at start-up taken as 0.
constexpr float replayIntroEnd = introSeconds;

// How many frames such a run has drawn before the one at scene time t: floor(t × 60). A time
// given in decimal that its float falls just short of (0.7 → 0.69999999) still counts as the
// frame it names.
long framesBefore(float t);
// The scene time of frame k of such a run, as a float that framesBefore counts as frame k:
// k / 60, or the float just above it where k / 60 falls short (5399 / 60 → 89.98333).
float timeOfFrame(long frame);

// The replayed run itself: a DemoRun whose clock read 0 at start-up (its starfield and main
// scene's state kept between frames, so that a sequence of times going forward costs only the
// frames between them) and the count of the frames it has drawn. Each ReplayedRun is a run of
// its own: several may be used side by side.
class ReplayedRun {
public:
    ReplayedRun();

    // Brings the starfield and the pulse machine to where the run's frames before t leave
    // them: one starfield step per intro frame, one look of the machine per main-scene frame
    // (at introEnd + k/60). A time earlier than the last frame drawn starts the run afresh.
    void advanceTo(float t);
    // advanceTo(t), then the frame of scene time t through DemoRun::drawFrame, left in the back
    // buffer unpresented; the run has then drawn that frame too. Returns the scene drawn.
    SceneChoice drawFrame(float t, DemoAssets& assets);

    const MainSceneState& mainSceneState() const { return run_.mainSceneState(); }
    // The run's stars, where advanceTo leaves them.
    Starfield& starfield() { return run_.starfield(); }

private:
    DemoRun run_;
    long framesDrawn_ = 0;
};

// The scene times of the frames at which a replayed run's pulse machine starts a pulse (the
// first frame after each beat, where the ring's panels jump to twice their size), in order:
// where the main scene acts on the music's beat. The same run as advanceTo's, so the frame at
// each of these times, drawn by a ReplayedRun or by demo-frames, is that pulse's first.
std::vector<float> replayPulseStarts();

// The state that renderMain finds at scene time t in a replayed run.
MainSceneState replayMainSceneState(float t);

// Draws the frame of scene time t of a run replayed from its start.
void renderReplayedFrame(float t, DemoAssets& assets);
