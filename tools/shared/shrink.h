// Pictures made smaller by a box filter: the frame tool's contact sheet and demo-capture's
// supersampled frames.
#pragma once

#include "picture.h"

// The picture scaled to width × height, each target pixel the mean of the source pixels it
// covers, rounded to the nearest (exact for whole-number ratios such as 800 × 600 to
// 200 × 150, or 2880 × 2160 to 1440 × 1080). The result has the source's channels; meant for
// RGB and RGBA pictures, as palette indices do not average.
Picture shrink(const Picture& picture, int width, int height);
