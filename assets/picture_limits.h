// How large a picture may be to become a texture: the rule both texture loaders apply before
// they decode a picture's samples, so that no file can make start-up take gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Both loaders round each side up to the next power of two before the upload, so the limits
// apply to the rounded sides: each at most maxSide, and rounded width × rounded height ×
// components at most maxBytes (which also bounds the decoded picture, never larger).
struct PictureLimits {
    // Used when GL cannot be asked (no current context): the largest texture side of the
    // GL drivers in common use.
    static constexpr int64_t sideWithoutContext = 16384;
    // 64 MiB: a 4096 × 4096 RGBA picture. No texture of a real-time demo comes near it.
    static constexpr int64_t byteCap = int64_t(64) << 20;

    int64_t maxSide = sideWithoutContext;
    int64_t maxBytes = byteCap;
};

// The limits for a texture now: GL_MAX_TEXTURE_SIZE when a GL context is current (and the
// fixed side when there is none), with the byte cap.
PictureLimits textureLimits();

// The smallest power of two that is not below n (1 for n <= 1).
int64_t roundUpToPowerOfTwo(int64_t n);

// Null when a picture of width × height with `components` samples a pixel is within limits;
// otherwise writes the reason into `reason` (always terminated) and returns it, for example
// "its sides round up to 32768 x 32768, above 16384, the largest texture side".
const char* pictureRefusal(int64_t width, int64_t height, int components, const PictureLimits& limits,
                           char* reason, size_t reasonSize);
