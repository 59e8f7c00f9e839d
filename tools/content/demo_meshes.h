// The demo's seven meshes, built from code: each shape sized for the place where the scenes
// draw it. make_meshes writes them as ".ebr" files; the tests inspect the same parts.
#pragma once

#include "ebr_writer.h"

#include <vector>

// Counter-clockwise front faces throughout. Closed meshes are closed by position (a texture
// seam may repeat a position under a second index); the sphere-mapped ones ("b2.ebr",
// "zkube.ebr") share every vertex between neighbouring triangles so that their normals blend.
std::vector<EbrPart> makeIntroKnot();    // "b2.ebr": a (2,3) torus knot, bounding radius 50
std::vector<EbrPart> makeSpareBox();     // "box.ebr": a plain cube of half size 10, never drawn
std::vector<EbrPart> makeRedSphere();    // "hisphere.ebr": latitude/longitude sphere, radius 34
std::vector<EbrPart> makeRingTorus();    // "ledd.ebr": a small ring of outer radius 6.7
std::vector<EbrPart> makeRoundedCube();  // "zkube.ebr": a rounded cube of half size 3.2
std::vector<EbrPart> makePanel();        // "smult.ebr": a thin slab 13 × 4 × 0.6
// "okube.ebr": a box seen from inside (every face points inward), x ±56, y ±39.3, z 20 to 110.
// Drawn at scale 5 it is the room behind the main scene; at scale 0.5 an open box in a corner.
std::vector<EbrPart> makeInwardBox();

struct MeshRecipe {
    const char* file;
    std::vector<EbrPart> (*build)();
};

// The seven mesh files in the order the demo loads them.
const std::vector<MeshRecipe>& meshRecipes();
