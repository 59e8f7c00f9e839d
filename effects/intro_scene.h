// The first 30 seconds: the starfield, and "b2.ebr" sphere-mapped with "current2.jpg",
// turning 200 units ahead of the viewer.
#pragma once

#include "demo_assets.h"

// Draws one complete intro frame for scene time t and advances the starfield one step.
// Without a current GL context it does nothing.
void renderIntro(float t, DemoAssets& assets);

// The intro's two halves, for tools that draw another model the way the intro draws its own.
// setIntroView: the intro's projection and camera (the viewer at the origin looking down -z);
// leaves the modelview matrix selected.
void setIntroView();
// Draws `mesh` sphere-mapped with `texture` where and as the intro turns its model at time t,
// scaled by `scale` about the mesh's own origin (1 in the demo). Uses the current colour;
// leaves texturing and texture-coordinate generation off and the modelview matrix as found.
void drawIntroModel(float t, const Mesh& mesh, Texture& texture, float scale = 1.0f);
// The radius about its origin that a model drawn by drawIntroModel can have and still be seen
// whole: its bounding sphere then touches the top and bottom of the view.
float introVisibleRadius();
