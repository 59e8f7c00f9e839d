// The first 30 seconds: the starfield, and "b2.ebr" sphere-mapped with "current2.jpg",
// turning 200 units ahead of the viewer.
#pragma once

#include "demo_assets.h"
#include "starfield.h"

// Draws one complete intro frame for scene time t with the run's stars and advances them one
// step. Without a current GL context it does nothing, the stars included.
void renderIntro(float t, DemoAssets& assets, Starfield& stars);

// The intro's two halves, for tools that draw another model the way the intro draws its own.
// setIntroView: the intro's projection and camera (the viewer at the origin looking down -z);
// leaves the modelview matrix selected.
void setIntroView();
// Multiplies the current matrix by the intro model's placement at time t: 200 units ahead,
// turned 30·t degrees about (1, 1, 1), scaled by `scale` about the point `pivot` of the mesh
// (in the demo: 1, about the mesh's own origin), which goes where the origin would.
void placeIntroModel(float t, float scale = 1.0f, Vec3 pivot = {0.0f, 0.0f, 0.0f});
// Draws `mesh` sphere-mapped with `texture` where and as the intro turns its model at time t,
// placed by placeIntroModel. Uses the current colour; leaves texturing and texture-coordinate
// generation off and the modelview matrix as found.
void drawIntroModel(float t, const Mesh& mesh, Texture& texture, float scale = 1.0f,
                    Vec3 pivot = {0.0f, 0.0f, 0.0f});
// Seconds the intro's model takes for one full turn (12).
float introTurnSeconds();
// The radius about its origin that a model drawn by drawIntroModel can have and still be seen
// whole: its bounding sphere then touches the top and bottom of the view.
float introVisibleRadius();
