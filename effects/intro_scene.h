// The first 30 seconds: the starfield, and "b2.ebr" sphere-mapped with "current2.jpg",
// turning 200 units ahead of the viewer.
#pragma once

#include "demo_assets.h"

// Draws one complete intro frame for scene time t and advances the starfield one step.
// Without a current GL context it does nothing.
void renderIntro(float t, DemoAssets& assets);
