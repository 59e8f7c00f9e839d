// Stores a Picture as a JPEG or PNG file with fixed encoder settings, so that the same
// picture always gives the same bytes.
#pragma once

#include "picture.h"

#include <string>

// The extension picks the format: "png" in any case gives a PNG (palette, RGB or RGBA after
// the picture's channels), anything else a baseline JPEG of quality 92 (RGB pictures only).
// False, with the reason in `error` (the system's word for a failed write, such as "No space
// left on device"), when the file cannot be written; nothing goes to stderr.
bool writePicture(const char* path, const Picture& picture, std::string& error);
// The same, the reason on stderr after the path.
bool writePicture(const char* path, const Picture& picture);
