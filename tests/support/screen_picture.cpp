// Screen pictures: plain loops over RGB rows, top row first; demo-frames run in a scratch
// folder and its PNG read by the demo's own decoder.
#include "screen_picture.h"

#include "demo_process.h"
#include "png_bind.h"
#include "scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

Viewport litExtent(const std::vector<uint8_t>& rgb, int width, int height) {
    // The box starts inside out, so the first lit pixel sets all four edges at once, and x1 still
    // at -1 after the loops means that no pixel was lit.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = (static_cast<size_t>(y) * width + x) * 3;
            // Pixels past the end of a short buffer are skipped, not read. The comparison is
            // strict: 10 + 10 + 10 = 30 is still a bar, 10 + 10 + 11 = 31 is picture.
            if (i + 2 < rgb.size() && rgb[i] + rgb[i + 1] + rgb[i + 2] > kBlackBars) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    if (x1 < 0) return Viewport{};
    // Both edges are inclusive, hence the + 1: lit columns 240 to 1679 make a width of 1440.
    return Viewport{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The right and bottom bars are what the picture leaves over: 1440 wide at x 240 on a screen of
// 1920 leaves 1920 - 240 - 1440 = 240.
std::string describePlacement(const Viewport& v, int width, int height) {
    return std::to_string(v.width) + "x" + std::to_string(v.height) + " at " + std::to_string(v.x) +
           "," + std::to_string(v.y) + " (bars: left " + std::to_string(v.x) + ", right " +
           std::to_string(width - v.x - v.width) + ", top " + std::to_string(v.y) + ", bottom " +
           std::to_string(height - v.y - v.height) + ")";
}

std::vector<uint8_t> resampled(const std::vector<uint8_t>& rgb, int width, const Viewport& where, int outWidth,
                               int outHeight) {
    std::vector<uint8_t> out(static_cast<size_t>(outWidth) * outHeight * 3);
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x) {
            // Integer division rounds down, so sx stays inside the part: with 1440 columns sampled
            // to 800, x = 799 reads column 799 * 1440 / 800 = 1438 of it.
            const int sx = where.x + x * where.width / outWidth, sy = where.y + y * where.height / outHeight;
            const size_t from = (static_cast<size_t>(sy) * width + sx) * 3;
            // A source pixel beyond the buffer leaves its output pixel black, since the vector
            // starts out zeroed.
            if (from + 2 >= rgb.size()) continue;
            for (int c = 0; c < 3; ++c) out[(static_cast<size_t>(y) * outWidth + x) * 3 + c] = rgb[from + c];
        }
    return out;
}

std::vector<uint8_t> demoFramesPicture(const std::string& time, int width, int height) {
    ScratchDir frames;
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const ProgramRun run = runInFolder(frames, buildDir() + "/data", buildDir() + "/demo-frames",
                                       {"--size", size, "--out", frames.dir(), time});
    // The file name carries the time exactly as the caller wrote it, so "12.5" is looked for as
    // frame_12.5.png.
    const std::vector<uint8_t> png = readBytes(frames.path("frame_" + time + ".png"));
    PngImage image;
    if (run.status != 0 || !decodePng(png.data(), png.size(), false, &image) ||
        image.width != static_cast<uint32_t>(width) || image.height != static_cast<uint32_t>(height) ||
        image.channels != 3) {
        ADD_FAILURE() << "demo-frames --size " << size << " " << time << ": status " << run.status << "\n" << run.err;
        return {};
    }
    // Copied out because image ends with this function. The size and channel checks above are what
    // make this length right.
    return std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + static_cast<size_t>(width) * height * 3);
}

PictureDifference differenceAt(const std::vector<uint8_t>& rgb, int width, const Viewport& where,
                               const std::vector<uint8_t>& picture, int tolerance) {
    PictureDifference d;
    const size_t pixels = static_cast<size_t>(where.width) * where.height;
    // A picture of another size, or an empty place, is reported as wholly different, so that a
    // mismatch cannot pass for a close match.
    if (picture.size() != pixels * 3 || pixels == 0) return PictureDifference{1.0, 255};
    long off = 0;
    for (int y = 0; y < where.height; ++y)
        for (int x = 0; x < where.width; ++x) {
            const size_t at = ((static_cast<size_t>(y) + where.y) * width + x + where.x) * 3;
            // A place that runs past the end of the screenshot also counts as wholly different,
            // whatever was compared before.
            if (at + 2 >= rgb.size()) return PictureDifference{1.0, 255};
            const uint8_t* shown = &rgb[at];
            const uint8_t* drawn = &picture[(static_cast<size_t>(y) * where.width + x) * 3];
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(shown[c] - drawn[c]));
            // A pixel counts once, by its worst channel: differences of 3, 9 and 2 at tolerance 8
            // add one, while a worst of exactly 8 adds none.
            off += most > tolerance;
            d.largest = std::max(d.largest, most);
        }
    d.share = static_cast<double>(off) / static_cast<double>(pixels);
    return d;
}

double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    long long sum = 0;
    // The bytes are promoted to int before the subtraction, so a negative difference survives
    // until abs.
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return static_cast<double>(sum) / a.size();
}

double sharpness(const std::vector<uint8_t>& rgb, int width, int height) {
    // Without a neighbour to the right and one below there is nothing to measure; this also keeps
    // the divisor above 0 and the reads inside the buffer.
    if (width < 2 || height < 2 || rgb.size() < static_cast<size_t>(width) * height * 3) return 0;
    long long sum = 0;
    const size_t row = static_cast<size_t>(width) * 3;
    // The last row and the last pixel of each row are not starting points, as they lack a
    // neighbour. i + 3 is the same channel one pixel to the right, i + row the same channel one
    // row down.
    for (int y = 0; y + 1 < height; ++y)
        for (size_t i = y * row; i < (y + 1) * row - 3; ++i)
            sum += std::abs(rgb[i] - rgb[i + 3]) + std::abs(rgb[i] - rgb[i + row]);
    return static_cast<double>(sum) / (static_cast<double>(width - 1) * (height - 1) * 3);
}
