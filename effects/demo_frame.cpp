// The frame for a scene time: the timeline's choice, then that scene.
#include "demo_frame.h"

#include "intro_scene.h"

SceneChoice renderFrame(float t, const Timeline& timeline, DemoAssets& assets,
                        MainSceneState& state) {
    const SceneChoice scene = timeline.sceneAt(t);
    if (scene == SceneChoice::Intro) renderIntro(t, assets);
    if (scene == SceneChoice::Main) renderMain(t, assets, state);
    return scene;
}
