// The frame just drawn, read back from GL's back buffer into a Picture for the image writers.
#pragma once

#include "picture.h"

// The back buffer's width × height pixels as RGB, turned top row first; while a framebuffer
// object is bound for reading, its pixels instead. Needs a current GL
// context; waits for drawing to finish. GL's pixel-store alignments are left as they were.
Picture readBackBuffer(int width, int height);
