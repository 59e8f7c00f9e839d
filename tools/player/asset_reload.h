// Live reload: one file of the demo's set loaded again into the asset set in place, keeping
// the asset as it was when the new file fails, so that a maker's half-saved or broken file
// never takes the picture (or the player) down.
#pragma once

#include "demo_assets.h"

#include <string>

// Whether `fileName` (a bare name in the data folder) is one of the demo's meshes or textures.
bool isReloadableAsset(const std::string& fileName);

// Loads `fileName` again from the working folder into every member of `assets` read from it
// (box.ebr fills two meshes). Needs the GL context current. True when the new file took its
// place. False when it did not: the previous asset stays and `message` says so; the demo's
// own messages come as it gives them, through messageBox or on stderr. A JPEG that libjpeg
// cannot decode must not end the program: call keepRunningOnJpegErrors() first.
bool reloadAsset(DemoAssets& assets, const std::string& fileName, std::string& message);
