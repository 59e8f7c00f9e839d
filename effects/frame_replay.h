// Draws the frame that a run at 60 frames a second shows at a given scene time, without
// running the frames before it: the starfield and the pulse machine, the two things that
// carry over from frame to frame, are brought forward by computation. Used by the frame tool,
// the tests and the benchmark.
#pragma once

#include "demo_assets.h"
#include "main_scene.h"
#include "timeline.h"

constexpr int replayFramesPerSecond = 60;
// The replayed run's timeline: its clock reading at start-up taken as 0.
constexpr float replayIntroEnd = introSeconds;

// How many frames such a run has drawn before the one at scene time t: floor(t × 60). A time
// given in decimal that its float falls just short of (0.7 → 0.69999999) still counts as the
// frame it names.
long framesBefore(float t);

// The state that renderMain finds at scene time t: the machine stepped once for each
// main-scene frame (at introEnd + k/60) that the run draws before that frame.
MainSceneState replayMainSceneState(float t);

// Lays the starfield out afresh and advances it as the run's intro frames before t would.
void replayStarfield(float t);

// Draws the frame of scene time t (intro before replayIntroEnd, main scene after) with the
// carried state replayed first. Leaves the frame in the back buffer, unpresented.
void renderReplayedFrame(float t, DemoAssets& assets);
