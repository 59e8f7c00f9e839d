// Frame replay: the carried state of a 60-frames-a-second run, computed up to a given time.
#include "frame_replay.h"

#include "intro_scene.h"
#include "starfield.h"

#include <cmath>

long framesBefore(float t) {
    if (!(t > 0.0f)) return 0;
    return static_cast<long>(std::floor(static_cast<double>(t) * replayFramesPerSecond + 1e-4));
}

MainSceneState replayMainSceneState(float t) {
    MainSceneState state = initialMainSceneState(replayIntroEnd);
    const long first = framesBefore(replayIntroEnd);
    const long before = framesBefore(t);
    for (long k = first; k < before; ++k)
        stepPulseMachine(static_cast<float>(static_cast<double>(k) / replayFramesPerSecond),
                         state);
    return state;
}

void replayStarfield(float t) {
    initStarfield();
    advanceStarfield(framesBefore(t));
}

void renderReplayedFrame(float t, DemoAssets& assets) {
    if (t < replayIntroEnd) {
        replayStarfield(t);
        renderIntro(t, assets);
    } else {
        MainSceneState state = replayMainSceneState(t);
        renderMain(t, assets, state);
    }
}
