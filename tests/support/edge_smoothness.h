// How smooth a picture's edges against black are, for the anti-aliasing tests: along the
// silhouette of what is lit in a sharp (aliased) picture, how many pixels of a picture of the
// same scene lie between black and lit.
#pragma once

#include <cstddef>
#include <cstdint>

struct Silhouette {
    long pixels = 0;         // of the sharp picture's silhouette
    long sharpBetween = 0;   // of those, pixels between black and lit in the sharp picture
    long otherBetween = 0;   // and in the other one
};

// Both pictures packed RGB (or RGBX with `channels` 4), `width` × `height`, rows `stride`
// bytes apart; only columns x0 to x1 (excluded) are looked at. A silhouette pixel is one whose
// 3 × 3 neighbourhood in the sharp picture holds black (R + G + B under 30) and something at
// least 240 brighter; "between" is R + G + B from 46 to 719.
Silhouette silhouetteOf(const uint8_t* sharp, const uint8_t* other, int width, int height, size_t stride,
                        int channels, int x0, int x1);
