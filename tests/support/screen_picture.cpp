// Screen pictures: plain loops over RGB rows, top row first.
#include "screen_picture.h"

#include <algorithm>

Viewport litExtent(const std::vector<uint8_t>& rgb, int width, int height) {
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 3;
            if (i + 2 < rgb.size() && rgb[i] + rgb[i + 1] + rgb[i + 2] > kBlackBars) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    if (x1 < 0) return Viewport{};
    return Viewport{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

std::string describePlacement(const Viewport& v, int width, int height) {
    return std::to_string(v.width) + "x" + std::to_string(v.height) + " at " + std::to_string(v.x) +
           "," + std::to_string(v.y) + " (bars: left " + std::to_string(v.x) + ", right " +
           std::to_string(width - v.x - v.width) + ", top " + std::to_string(v.y) + ", bottom " +
           std::to_string(height - v.y - v.height) + ")";
}

std::vector<uint8_t> pictureAt800x600(const std::vector<uint8_t>& rgb, int width, const Viewport& where) {
    std::vector<uint8_t> out(800 * 600 * 3);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const int sx = where.x + x * where.width / 800, sy = where.y + y * where.height / 600;
            const size_t from = (static_cast<size_t>(sy) * width + sx) * 3;
            if (from + 2 >= rgb.size()) continue;
            for (int c = 0; c < 3; ++c) out[(static_cast<size_t>(y) * 800 + x) * 3 + c] = rgb[from + c];
        }
    return out;
}
