// Shrinking, labelling and tiling the frame tool's pictures.
#include "demo_frames_sheet.h"

#include <algorithm>

namespace {

// Lays frames out as a grid on one grey picture. contactSheet sizes the sheet, greys all of it,
// then shrinks each RGB frame into a tile of its own, labels that tile and copies it over the
// grey, so the gutters are what stays uncovered. fill clips its rectangle to the picture, which
// lets a label's box be wider than a small tile.
void fill(Picture& picture, int x0, int y0, int w, int h, Colour colour) {
    const int x1 = std::min(picture.width(), x0 + w), y1 = std::min(picture.height(), y0 + h);
    for (int y = std::max(0, y0); y < y1; ++y)
        for (int x = std::max(0, x0); x < x1; ++x) picture.set(x, y, colour);
}

// drawText's glyphs are 5 × 7 and advance by 6; the box leaves one font pixel all round.
void drawLabel(Picture& picture, int x, int y, const std::string& text, int scale) {
    const int glyphs = static_cast<int>(text.size());
    fill(picture, x - scale, y - scale, (6 * glyphs + 1) * scale, 9 * scale, {0, 0, 0});
    drawText(picture, x, y, scale, text.c_str(), {1, 1, 1});
}

}  // namespace

Picture contactSheet(const std::vector<Picture>& frames, const std::vector<std::string>& labels,
                     int tileWidth, int tileHeight, int columns) {
    constexpr int gutter = 4;
    if (tileWidth <= 0 || tileHeight <= 0) return Picture(0, 0, 3);
    const int count = static_cast<int>(frames.size());
    // The outer max keeps the divisor at 1 when there are no frames, giving zero rows; 7 frames in
    // 3 columns give (7 + 2) / 3 = 3 rows.
    columns = std::max(1, std::min(columns, count));
    const int rows = (count + columns - 1) / columns;
    Picture sheet(gutter + columns * (tileWidth + gutter), gutter + rows * (tileHeight + gutter), 3);
    fill(sheet, 0, 0, sheet.width(), sheet.height(), {64 / 255.0, 64 / 255.0, 64 / 255.0});
    for (int i = 0; i < count; ++i) {
        if (frames[i].channels() != 3) continue;  // the sheet is RGB; other frames leave a gap
        Picture tile = shrink(frames[i], tileWidth, tileHeight);
        // Labelled after shrinking, so the text keeps its size; frames beyond the last label go
        // without.
        if (i < static_cast<int>(labels.size())) drawLabel(tile, 4, 4, labels[i], 2);
        const int x0 = gutter + (i % columns) * (tileWidth + gutter);
        const int y0 = gutter + (i / columns) * (tileHeight + gutter);
        // Relies on the tile being exactly tileWidth × tileHeight with three channels.
        for (int y = 0; y < tileHeight; ++y)
            std::copy(tile.pixel(0, y), tile.pixel(0, y) + tileWidth * 3, sheet.pixel(x0, y0 + y));
    }
    return sheet;
}
