// Pictures for the frame tool: an RGB picture, PNG output, box-filter shrinking, time labels
// in a tiny built-in bitmap font, and the contact sheet that tiles labelled frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// 8-bit RGB, rows packed top row first.
struct FramePicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    FramePicture() = default;
    FramePicture(int w, int h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3, 0) {}
    uint8_t* at(int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
    const uint8_t* at(int x, int y) const {
        return &rgb[(static_cast<size_t>(y) * width + x) * 3];
    }
};

// Writes the picture as an 8-bit RGB PNG; false (with a message on stderr) when it cannot.
bool writePng(const char* path, const FramePicture& picture);

// The picture scaled to width × height, each target pixel the mean of the source pixels it
// covers (exact for whole-number ratios such as 800 × 600 to 200 × 150).
FramePicture shrink(const FramePicture& picture, int width, int height);

// Writes text at (x, y), the top left of the first glyph, in white on a dark box, each font
// pixel `scale` pixels wide. The font has the digits, '.', '-', '+', 'e', 's' and space;
// other characters come out blank. Glyphs outside the picture are clipped.
void drawLabel(FramePicture& picture, int x, int y, const std::string& text, int scale);

// The frames shrunk to tileWidth × tileHeight, labelled at their top left and tiled row by row,
// `columns` to a row, with a 4-pixel grey gutter.
FramePicture contactSheet(const std::vector<FramePicture>& frames,
                          const std::vector<std::string>& labels, int tileWidth, int tileHeight,
                          int columns);
