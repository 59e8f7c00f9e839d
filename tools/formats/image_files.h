// Stores a Picture as a JPEG or PNG file with fixed encoder settings, so that the same
// picture always gives the same bytes.
#pragma once

#include "picture.h"

// The extension picks the format: "png" in any case gives a PNG (palette, RGB or RGBA after
// the picture's channels), anything else a baseline JPEG of quality 92 (RGB pictures only).
// False, with a message on stderr, when the file cannot be written.
bool writePicture(const char* path, const Picture& picture);
