// The projection both scenes draw through: a 45-degree perspective with the screen's 4:3
// aspect, from 1 to 1000 units in front of the camera.
#pragma once

// The vertical field of view, in degrees.
constexpr double sceneFieldOfView = 45.0;

// Loads that perspective into the projection matrix, then selects the modelview matrix and
// loads the identity there, ready for the scene's camera.
void loadSceneProjection();
