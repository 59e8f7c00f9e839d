// The picture in a screenshot: plain loops over the RGB samples.
#include "picture_in_screenshot.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Does no bounds check, so x must be below width and the row must exist. In a picture 4 pixels
// wide, x = 2, y = 1 starts at byte (4 + 2) * 3 = 18.
int brightness(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return rgb[i] + rgb[i + 1] + rgb[i + 2];
}
}  // namespace

Viewport litExtent(const std::vector<uint8_t>& rgb, int width, int height) {
    // The limits start inside out, so the first lit pixel sets all four; x1 still at -1 after the
    // loops means that no pixel was lit.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (brightness(rgb, width, x, y) > kBlack) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return Viewport{};
    // Both ends are included, hence the + 1: lit columns 100 to 699 give a width of 600.
    return Viewport{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string describePlace(const Viewport& v, int width, int height) {
    return std::to_string(v.width) + "x" + std::to_string(v.height) + " at " + std::to_string(v.x) + "," +
           std::to_string(v.y) + " (bars: left " + std::to_string(v.x) + ", right " +
           std::to_string(width - v.x - v.width) + ", top " + std::to_string(v.y) + ", bottom " +
           std::to_string(height - v.y - v.height) + ")";
}

std::vector<uint8_t> resampled(const std::vector<uint8_t>& rgb, int width, const Viewport& where, int outWidth,
                               int outHeight) {
    std::vector<uint8_t> out(static_cast<size_t>(outWidth) * outHeight * 3);
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            // Rounding down keeps the sample inside `where`: with 1440 columns sampled to 800, x =
            // 799 reads column 1438. `where` itself must lie inside the screenshot.
            const int sx = where.x + x * where.width / outWidth, sy = where.y + y * where.height / outHeight;
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(y) * outWidth + x) * 3 + c] = rgb[(static_cast<size_t>(sy) * width + sx) * 3 + c];
        }
    return out;
}

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Two empty pictures also give -1, as there is no sample to average.
    if (a.size() != b.size() || a.empty()) return -1;
    long long sum = 0;
    // The bytes are widened to int before the subtraction, so 10 - 20 is -10 and does not wrap.
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return static_cast<double>(sum) / a.size();
}

double sharpness(const std::vector<uint8_t>& rgb, int width, int height) {
    if (width < 2 || height < 2 || rgb.size() < static_cast<size_t>(width) * height * 3) return 0;
    long long sum = 0;
    const size_t row = static_cast<size_t>(width) * 3;
    // The last row and the last pixel of each row have no neighbour below or to the right and are
    // left out. i + 3 is the same colour one pixel on, i + row the same colour one row down.
    for (int y = 0; y + 1 < height; ++y)
        for (size_t i = y * row; i < (y + 1) * row - 3; ++i)
            sum += std::abs(rgb[i] - rgb[i + 3]) + std::abs(rgb[i] - rgb[i + row]);
    // Divides by the samples visited, not by the differences; each sample adds two, so the result
    // can reach 510.
    return static_cast<double>(sum) / (static_cast<double>(width - 1) * (height - 1) * 3);
}
