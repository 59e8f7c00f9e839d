// silhouetteOf: one pass over the sharp picture's 3 × 3 neighbourhoods.
#include "edge_smoothness.h"

#include <algorithm>

namespace {

// Compares two pictures of a scene along the edges of the sharp one. The sharp picture alone
// selects the pixels, and both pictures are then judged at those same places, which makes the two
// counts comparable.
int brightness(const uint8_t* rgb) { return rgb[0] + rgb[1] + rgb[2]; }
bool between(int v) { return v > 45 && v < 720; }

}  // namespace

Silhouette silhouetteOf(const uint8_t* sharp, const uint8_t* other, int width, int height, size_t stride,
                        int channels, int x0, int x1) {
    Silhouette s;
    const auto at = [&](const uint8_t* picture, int x, int y) {
        return brightness(picture + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * channels);
    };
    // The outermost rows and columns are left out, as their neighbourhoods would reach outside the
    // picture.
    for (int y = 1; y < height - 1; ++y)
        for (int x = std::max(1, x0); x < std::min(width - 1, x1); ++x) {
            int low = 765, high = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    low = std::min(low, at(sharp, x + dx, y + dy));
                    high = std::max(high, at(sharp, x + dx, y + dy));
                }
            // Sums from 29 to 269 qualify; 29 to 268 differ by only 239.
            if (low >= 30 || high - low < 240) continue;
            ++s.pixels;
            s.sharpBetween += between(at(sharp, x, y));
            s.otherBetween += between(at(other, x, y));
        }
    return s;
}
