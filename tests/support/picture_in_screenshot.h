// The demo's picture found in a screenshot of a screen or a window, as a viewer sees it: where it
// lies (everything brighter than black), the bars around it, the picture sampled back to another
// size (800 × 600 for the checks of the scenes), and how far it is from a frame drawn otherwise.
// Screenshots are RGB, top row first, `width` pixels to a row.
#pragma once

#include "picture_fit.h"

#include <cstdint>
#include <string>
#include <vector>

// A pixel counts as part of the picture when R + G + B is above this; bars stay at or below it.
constexpr int kBlack = 30;

// The smallest rectangle holding every pixel brighter than black; empty (0 × 0) when none is.
Viewport litExtent(const std::vector<uint8_t>& rgb, int width, int height);
// "WxH at X,Y (bars: left L, right R, top T, bottom B)" of `v` in a screenshot of width × height.
std::string describePlace(const Viewport& v, int width, int height);
// The part `where` of a screenshot, sampled (nearest pixel) to outWidth × outHeight.
std::vector<uint8_t> resampled(const std::vector<uint8_t>& rgb, int width, const Viewport& where, int outWidth,
                               int outHeight);
// The mean absolute difference of two RGB pictures of the same size, over every sample: 0 for the
// same picture, 255 at most; -1 when the sizes differ.
double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);
// How sharp a picture is: the mean absolute difference between horizontal and vertical
// neighbours over every sample. A picture drawn small and scaled up has markedly less of it than
// the same picture drawn at the full size (about two thirds at 800 × 600 scaled to 1440 × 1080).
double sharpness(const std::vector<uint8_t>& rgb, int width, int height);
