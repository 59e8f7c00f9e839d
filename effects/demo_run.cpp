// One run of the demo: its start, its restart and its frame step.
#include "demo_run.h"

#include "intro_scene.h"

DemoRun::DemoRun(float startReading) : timeline_(startReading) { restart(startReading); }

void DemoRun::restart(float startReading) {
    initStarfield(starfield_);
    timeline_ = Timeline(startReading);
    state_ = initialMainSceneState(timeline_.introEnd);
}

SceneChoice DemoRun::drawFrame(float t, DemoAssets& assets) {
    const SceneChoice scene = timeline_.sceneAt(t);
    if (scene == SceneChoice::Intro) renderIntro(t, assets, starfield_);
    if (scene == SceneChoice::Main) renderMain(t, assets, state_);
    return scene;
}
