// Where the demo's picture lies on a screenshot, as a viewer would judge it: the lit part of an
// RGB screenshot, its placement in words for a failure's message, the picture at that place
// sampled back to the demo's own 800 × 600, and how that place differs from the frame that
// demo-frames draws. For the tests of the picture on desktops of every kind (weston, mutter,
// sway, kwin, Xorg with a window manager).
#pragma once

#include "picture_fit.h"

#include <cstdint>
#include <string>
#include <vector>

// A pixel counts as part of the picture when it is brighter than this (R + G + B); the bars
// around it must stay at or below it.
constexpr int kBlackBars = 30;

// The smallest rectangle holding every pixel of the RGB screenshot brighter than black; all
// zero when there is none.
Viewport litExtent(const std::vector<uint8_t>& rgb, int width, int height);

// "WxH at X,Y (bars: left L, right R, top T, bottom B)" for a picture at `where` on a screen of
// `width` × `height`: equal strings for equal placements.
std::string describePlacement(const Viewport& where, int width, int height);

// The part `where` of an RGB screenshot `width` wide, sampled (nearest pixel) to
// outWidth × outHeight: back to 800 × 600 for the checks of the scenes, or smaller for a search.
std::vector<uint8_t> resampled(const std::vector<uint8_t>& rgb, int width, const Viewport& where, int outWidth,
                               int outHeight);

// demo-frames' frame of scene time `time` (seconds, as demo-frames reads them) drawn at
// --size `width`x`height` from the build's data, RGB top row first; empty, with a test failure
// saying why, when it cannot be made.
std::vector<uint8_t> demoFramesPicture(const std::string& time, int width, int height);

// How the part `where` of an RGB screenshot `width` wide differs from an RGB picture of
// where's own size.
struct PictureDifference {
    double share = 0.0;  // of the pixels, those with a channel more than `tolerance` levels off
    int largest = 0;     // the largest difference of a channel
};
PictureDifference differenceAt(const std::vector<uint8_t>& rgb, int width, const Viewport& where,
                               const std::vector<uint8_t>& picture, int tolerance = 8);

// The mean absolute difference of two RGB pictures of the same size, over every sample: 0 for the
// same picture, 255 at most; -1 when the sizes differ.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// How sharp a picture is: the mean absolute difference between horizontal and vertical
// neighbours over every sample. A picture drawn small and scaled up has markedly less of it than
// the same picture drawn at the full size (about two thirds at 800 × 600 scaled to 1440 × 1080).
double sharpness(const std::vector<uint8_t>& rgb, int width, int height);
