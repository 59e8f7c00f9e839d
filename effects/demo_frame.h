// The demo's frame for a scene time: the one place that decides which scene the timeline
// shows at t and draws it with the state the run carries. The demo's loop, the frame tool, the
// capture tool and the tests all draw through it, so they cannot show different frames.
#pragma once

#include "demo_assets.h"
#include "main_scene.h"
#include "timeline.h"

// Draws the frame of scene time t into the back buffer, unpresented: the intro while
// t < introEnd (the starfield then moves one step), the main scene from introEnd on (its pulse
// machine looks at t once), nothing once t >= timelineEnd. Returns the scene drawn, End when
// none was.
SceneChoice renderFrame(float t, const Timeline& timeline, DemoAssets& assets,
                        MainSceneState& state);
