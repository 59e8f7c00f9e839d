// The box filter: each target pixel sums the block of source pixels under it; a whole-number
// ratio (a supersampled frame, every frame of a capture) sums row by row in one pass.
#include "shrink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// shrink for a picture exactly nx × ny times the target's size.
void shrinkWhole(const Picture& picture, int nx, int ny, Picture& out) {
    const int channels = picture.channels(), width = out.width();
    // The divisor of every sum; 32 bits hold 255 times n up to blocks of about 16 million pixels.
    const uint32_t n = static_cast<uint32_t>(nx * ny);
    std::vector<uint32_t> sums(static_cast<size_t>(width) * channels);
    for (int y = 0; y < out.height(); ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = y * ny; sy < (y + 1) * ny; ++sy) {
            const uint8_t* row = picture.pixel(0, sy);
            for (int x = 0; x < width; ++x) {
                uint32_t* sum = &sums[static_cast<size_t>(x) * channels];
                // row is not reset between target pixels: after nx steps it already stands at the
                // next block, and width * nx steps cross the whole source row.
                for (int k = 0; k < nx; ++k, row += channels)
                    for (int c = 0; c < channels; ++c) sum[c] += row[c];
            }
        }
        uint8_t* target = out.pixel(0, y);
        // Adding n / 2 rounds to the nearest value, halves up: a 2 × 2 block summing to 10 gives
        // (10 + 2) / 4 = 3.
        for (size_t i = 0; i < sums.size(); ++i) target[i] = static_cast<uint8_t>((sums[i] + n / 2) / n);
    }
}

}  // namespace

Picture shrink(const Picture& picture, int width, int height) {
    const int channels = picture.channels();
    Picture out(width, height, channels);
    // Must come before the remainders below, which would divide by a zero width or height.
    if (picture.width() <= 0 || picture.height() <= 0 || width <= 0 || height <= 0) return out;
    if (picture.width() % width == 0 && picture.height() % height == 0) {
        shrinkWhole(picture, picture.width() / width, picture.height() / height, out);
        return out;
    }
    for (int y = 0; y < height; ++y) {
        const int sy0 = y * picture.height() / height;
        // Each block ends where the next begins, so 5 rows shrunk to 2 are split into rows 0-1 and
        // 2-4, with no row shared or weighted. When the target is taller than the source the range
        // can come out empty; the max then keeps one row, so n below is never zero.
        const int sy1 = std::max(sy0 + 1, (y + 1) * picture.height() / height);
        for (int x = 0; x < width; ++x) {
            const int sx0 = x * picture.width() / width;
            const int sx1 = std::max(sx0 + 1, (x + 1) * picture.width() / width);
            // Room for four channels at most, unlike shrinkWhole, which sizes its sums by the
            // picture.
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx)
                    for (int c = 0; c < channels; ++c) sum[c] += picture.pixel(sx, sy)[c];
            const unsigned n = static_cast<unsigned>((sy1 - sy0) * (sx1 - sx0));
            for (int c = 0; c < channels; ++c) out.pixel(x, y)[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}
