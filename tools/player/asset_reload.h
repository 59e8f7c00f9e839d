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
// place, with `message` "reloaded <file>", followed by the loaders' warnings when they had any
// ("reloaded tvshop.jpg: JPEG file damaged; decoded as far as it goes: Premature end of JPEG
// file"). False when it did not: the previous asset stays, and `message` names the file and
// the reason ("tvshop.jpg: a device, not a file; the previous one stays"). What the loaders
// write on stderr still reaches it; their message boxes are taken into `message` instead. A
// JPEG that libjpeg cannot decode must not end the program: call keepRunningOnJpegErrors()
// first.
bool reloadAsset(DemoAssets& assets, const std::string& fileName, std::string& message);
