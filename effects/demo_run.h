// One run of the demo: its timeline, fixed from the clock reading at start-up, and what it
// carries from frame to frame (the starfield's stars, the main scene's pulse machine), with
// the one frame step that the demo's loop, the browser's page and, through the frame replay,
// the makers' tools, tests and benchmarks all draw through, so they cannot show different
// frames. Runs are independent of each other: several may be stepped side by side.
#pragma once

#include "demo_assets.h"
#include "main_scene.h"
#include "starfield.h"
#include "timeline.h"

class DemoRun {
public:
    // A run whose clock read `startReading` at start-up: the starfield laid out, then the
    // timeline fixed from that reading and the pulse machine set for its first beat.
    explicit DemoRun(float startReading);

    // Starts the run again as the constructor does, from a new reading.
    void restart(float startReading);

    // Draws the frame of scene time t into the back buffer, unpresented: the intro while
    // t < introEnd (the starfield then moves one step), the main scene from introEnd on (its
    // pulse machine looks at t once), nothing once t >= timelineEnd. Returns the scene drawn,
    // End when none was.
    SceneChoice drawFrame(float t, DemoAssets& assets);

    const Timeline& timeline() const { return timeline_; }
    // The carried state, for a replay that brings the run forward without drawing (each
    // change there must be what the skipped frames would have done).
    Starfield& starfield() { return starfield_; }
    MainSceneState& mainSceneState() { return state_; }
    const MainSceneState& mainSceneState() const { return state_; }

private:
    Starfield starfield_;
    Timeline timeline_;
    MainSceneState state_;
};
