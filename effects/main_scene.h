// The 60 seconds after the intro: the okube pair, the spinning sphere, the beat-driven pulse
// ring and the outer ring of 25 elements.
#pragma once

#include "demo_assets.h"

// What the main scene keeps from frame to frame; the default values are the initial ones,
// apart from beatTime, which the driver sets once the timeline is fixed.
struct MainSceneState {
    float beatTime = 0.0f;
    int phase = 0;
    int panelCount = 1;
    int countStep = 1;
    float pulseScale = 1.0f;
};

// Draws one complete main-scene frame for scene time t, updating the state's pulse machine.
void renderMain(float t, DemoAssets& assets, MainSceneState& state);
