// Frame replay: the carried state of a 60-frames-a-second run, computed up to a given time.
#include "frame_replay.h"

#include "starfield.h"

#include <algorithm>
#include <cmath>

namespace {

// The pulse machine's one look in frame k of the run (a main-scene frame).
void lookAtFrame(long k, MainSceneState& state) {
    stepPulseMachine(static_cast<float>(static_cast<double>(k) / replayFramesPerSecond), state);
}

}  // namespace

long framesBefore(float t) {
    // The negated test also sends a NaN time to 0, along with zero and negative times.
    if (!(t > 0.0f)) return 0;
    // 0.7f times 60 is about 41.9999993; the added 1e-4 of a frame carries it past 42, where a
    // bare floor would give 41.
    return static_cast<long>(std::floor(static_cast<double>(t) * replayFramesPerSecond + 1e-4));
}

float timeOfFrame(long frame) {
    float t = static_cast<float>(static_cast<double>(frame) / replayFramesPerSecond);
    while (framesBefore(t) < frame) t = std::nextafter(t, 2.0f * t + 1.0f);
    return t;
}

ReplayedRun::ReplayedRun() : run_(0.0f) {}

void ReplayedRun::advanceTo(float t) {
    const long target = framesBefore(t);
    // The state only steps forward, so an earlier target is reached by restarting and replaying
    // from frame 0.
    if (target < framesDrawn_) {
        run_.restart(0.0f);
        framesDrawn_ = 0;
    }
    const long introFrames = framesBefore(run_.timeline().introEnd);
    if (framesDrawn_ < introFrames)
        advanceStarfield(run_.starfield(), std::min(target, introFrames) - framesDrawn_);
    // The intro fills frames 0 to 1799, so a target of 1830 gives the machine 30 looks, k = 1800
    // to 1829.
    for (long k = std::max(framesDrawn_, introFrames); k < target; ++k) lookAtFrame(k, run_.mainSceneState());
    framesDrawn_ = std::max(framesDrawn_, target);
}

SceneChoice ReplayedRun::drawFrame(float t, DemoAssets& assets) {
    advanceTo(t);
    const SceneChoice scene = run_.drawFrame(t, assets);
    // Drawing has already stepped the stars or the machine, so this frame counts as done; drawing
    // the same t again therefore replays from the start.
    framesDrawn_ = framesBefore(t) + 1;
    return scene;
}

std::vector<float> replayPulseStarts() {
    const Timeline timeline(0.0f);
    MainSceneState state = initialMainSceneState(timeline.introEnd);
    std::vector<float> starts;
    for (long k = framesBefore(timeline.introEnd); k < framesBefore(timeline.timelineEnd); ++k) {
        // Taken before the look, so that only the change into PulseRunning is recorded; the first
        // is frame 1801, as frame 1800 falls exactly on the beat.
        const bool pulsing = state.phase == PulsePhase::PulseRunning;
        lookAtFrame(k, state);
        if (!pulsing && state.phase == PulsePhase::PulseRunning) starts.push_back(timeOfFrame(k));
    }
    return starts;
}

MainSceneState replayMainSceneState(float t) {
    ReplayedRun run;
    run.advanceTo(t);
    return run.mainSceneState();
}

void renderReplayedFrame(float t, DemoAssets& assets) {
    ReplayedRun run;
    run.drawFrame(t, assets);
}
