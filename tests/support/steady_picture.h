// What a program's window shows once its picture has settled, for tests of a program that
// draws one frame over and over (held_frame_demo, a paused player): drawing in software on a
// busy machine may take seconds before the first whole frame shows.
#pragma once

#include "demo_process.h"

#include <cstdint>
#include <vector>

// The window's picture (RGB, top row first) once two looks half a second apart agree and some
// of it is lit, waiting up to `seconds`; the last look after that. With `fullWidth` ×
// `fullHeight` given, also not before the window has that size: a window made at 800 × 600 and
// then made fullscreen may hold a settled picture at its first size for a while.
std::vector<uint8_t> steadyPicture(DemoProcess& program, unsigned long window, int* width, int* height,
                                   double seconds = 30.0, int fullWidth = 0, int fullHeight = 0);
