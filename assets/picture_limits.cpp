// The picture limits: GL's maximum texture side when it can be asked, and the refusal reasons.
#include "picture_limits.h"

#include "os_api.h"

#include <GL/gl.h>

#include <cstdio>

PictureLimits textureLimits() {
    PictureLimits limits;
    if (wglGetCurrentContext()) {
        GLint side = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
        if (side >= 64) limits.maxSide = side;  // every GL offers at least 64
    }
    return limits;
}

int64_t roundUpToPowerOfTwo(int64_t n) {
    int64_t p = 1;
    while (p < n && p < (int64_t(1) << 40)) p *= 2;
    return p;
}

const char* pictureRefusal(int64_t width, int64_t height, int components, const PictureLimits& limits,
                           char* reason, size_t reasonSize) {
    if (width <= 0 || height <= 0) {
        std::snprintf(reason, reasonSize, "it has no pixels");
        return reason;
    }
    if (components < 1 || components > 4) {
        std::snprintf(reason, reasonSize, "it has %d components a pixel", components);
        return reason;
    }
    const int64_t w = roundUpToPowerOfTwo(width), h = roundUpToPowerOfTwo(height);
    if (w > limits.maxSide || h > limits.maxSide) {
        std::snprintf(reason, reasonSize, "its sides round up to %lld x %lld, above %lld, the largest texture side",
                      static_cast<long long>(w), static_cast<long long>(h), static_cast<long long>(limits.maxSide));
        return reason;
    }
    // Both sides are at most maxSide (a GL integer) here, so w × h fits; the product with the
    // components is only formed once w × h is known to be within the cap.
    const int64_t bytes = w * h;
    if (bytes > limits.maxBytes || bytes * components > limits.maxBytes) {
        std::snprintf(reason, reasonSize, "as a %lld x %lld texture it takes %lld bytes, above the cap of %lld",
                      static_cast<long long>(w), static_cast<long long>(h),
                      static_cast<long long>(bytes) * components, static_cast<long long>(limits.maxBytes));
        return reason;
    }
    return nullptr;
}
