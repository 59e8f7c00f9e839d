// The demo's desktop icon, painted from code like its textures: the pulse ring of panels
// around a shaded sphere on a starry disc. make_icon writes it in each installed size.
#pragma once

#include "picture.h"

// A size × size RGBA picture: a round icon on a transparent ground, the same design at every
// size (each pixel is the mean of 4 × 4 samples, so small sizes stay smooth).
Picture paintIcon(int size);
