// The demo's nine textures, painted from code: environment pictures for the sphere-mapped
// meshes, surfaces and two pictures. make_textures writes them; the tests decode the files.
#pragma once

#include "picture.h"

#include <vector>

// Environment pictures in sphere-map layout: the picture's centre reflects what lies behind
// the viewer, its rim what lies ahead. Since texture rows go up top row first (t = 0 at the
// top), a reflection pointing up lands in the lower half of the file, so these look upside
// down in an image viewer and upright on the meshes.
Picture paintSunsetReflection();  // "current2.jpg" 512 × 512: sky, sun, sea
Picture paintStudioReflection();  // "blue.jpg" 384 × 384: blue strip lights over a grid floor
Picture paintStarReflection();    // "star.png" 256 × 256 RGBA: night sky with a flaring star

Picture paintRedPlanet();   // "red.png" 256 × 128 palette: banded red planet, wraps in u
Picture paintNet();         // "brvnet01.png" 128 × 128 RGB: a tiling net
Picture paintPlasma();      // "texture.jpg" 320 × 240: a framed colour plasma
Picture paintBathTiles();   // "brvbth02.PNG" 256 × 256 RGB: glazed tiles
Picture paintSunsetScene(); // "macgyver.jpg" 480 × 360: sun over mountains and a grid plain
Picture paintTestCard();    // "tvshop.jpg" 641 × 480: a television test card (rows of 1923 bytes)

struct TextureRecipe {
    const char* file;
    Picture (*paint)();
};

// The nine texture files in the order the demo loads them.
const std::vector<TextureRecipe>& textureRecipes();
