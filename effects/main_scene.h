// The 60 seconds after the intro: the okube pair, the spinning sphere, the beat-driven pulse
// ring and the outer ring of 25 elements.
#pragma once

#include "demo_assets.h"

#include <cstdint>

// Where the pulse machine is in its beat; it goes round in this order once per beat.
enum class PulsePhase : int32_t {
    WaitingForBeat = 0,  // until the first frame after beatTime
    PulseRunning = 1,    // the panels shrink from scale 2 through 0
    CountStepped = 2,    // panelCount has made its one step; waiting to re-arm for the next beat
};

// What the main scene keeps from frame to frame; the default values are the initial ones,
// apart from beatTime, which initialMainSceneState sets once the timeline is fixed.
struct MainSceneState {
    float beatTime = 0.0f;  // time of the current beat
    PulsePhase phase = PulsePhase::WaitingForBeat;
    int panelCount = 1;     // panels in the pulse ring, -1 … 7; none drawn when <= 0
    int countStep = 1;      // +1 or -1, added to panelCount once per beat
    float pulseScale = 1.0f;
};

// The state at the start of a run whose intro ends at introEnd: the pulse ring's first beat
// opens the main scene, on the music's first strong accent.
MainSceneState initialMainSceneState(float introEnd);

// Draws one complete main-scene frame for scene time t, updating the state's pulse machine.
// Leaves the GL state as it found it: colour white, 2D texturing, texture-coordinate
// generation and blending off, modelview matrix mode. Without a current GL context it does
// nothing, the pulse machine included.
void renderMain(float t, DemoAssets& assets, MainSceneState& state);

// The pulse machine, one look at t. It acts only while beatTime < t <= beatTime + 1.05:
// the first half second after the beat starts the pulse, a frame inside
// (beatTime + 0.55, beatTime + 1) steps panelCount once, and a frame inside
// [beatTime + 1, beatTime + 1.05] re-arms it for a beat 3 s later. A window that no frame
// falls into stops the machine for good; it never catches up.
void stepPulseMachine(float t, MainSceneState& state);
