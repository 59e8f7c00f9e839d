// The frame tool's pictures: libpng output, shrinking, the 3 × 5 label font and the sheet.
#include "demo_frames_sheet.h"

#include <png.h>

#include <algorithm>
#include <cstdio>

namespace {

// Each glyph is five rows of three bits, the high bit on the left.
struct Glyph {
    char c;
    uint8_t rows[5];
};
// The characters cover what demo-frames puts in its labels, a time printed with %g and then " s":
// "12.5 s", or "1e-05 s" for a very small time, hence the sign and the e.
constexpr Glyph font[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}},
    {'3', {7, 1, 7, 1, 7}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}},
    {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}}, {'8', {7, 5, 7, 5, 7}},
    {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'-', {0, 0, 7, 0, 0}},
    {'+', {0, 2, 7, 2, 0}}, {'e', {7, 5, 7, 4, 7}}, {'s', {0, 7, 4, 1, 7}},
    {' ', {0, 0, 0, 0, 0}},
};
constexpr int glyphWidth = 3, glyphHeight = 5;

const Glyph* glyphOf(char c) {
    for (const Glyph& g : font)
        if (g.c == c) return &g;
    return nullptr;
}

// Clips the rectangle to the picture, so callers may pass one that hangs over an edge or lies
// wholly outside.
void fill(FramePicture& picture, int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    const int x1 = std::min(picture.width, x0 + w), y1 = std::min(picture.height, y0 + h);
    for (int y = std::max(0, y0); y < y1; ++y)
        for (int x = std::max(0, x0); x < x1; ++x) {
            uint8_t* p = picture.at(x, y);
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
}

}  // namespace

bool writePng(const char* path, const FramePicture& picture) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "demo-frames: cannot write %s\n", path);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    // The order of these tests matters: setjmp needs a live png. A libpng error in the calls below
    // jumps back here with a nonzero value, so that path too reaches the cleanup and fclose.
    if (!ok) {
        // Nothing to write with.
    } else if (setjmp(png_jmpbuf(png))) {
        ok = false;  // libpng has reported the error on stderr
    } else {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                     static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < picture.height; ++y)
            png_write_row(png, const_cast<png_bytep>(picture.at(0, y)));
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // Buffered bytes may reach the disk only now, so a full disk can first show up in this result.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "demo-frames: writing %s failed\n", path);
    return ok;
}

// Averages a box of source pixels for each output pixel; 800 × 600 down to 200 × 150 takes 4 × 4
// boxes. Each box ends where the next begins, so when shrinking no source pixel is skipped or
// counted twice.
FramePicture shrink(const FramePicture& picture, int width, int height) {
    FramePicture out(width, height);
    if (picture.width <= 0 || picture.height <= 0) return out;
    for (int y = 0; y < height; ++y) {
        const int sy0 = y * picture.height / height;
        // Keeps the box at least one row high when enlarging: from 2 rows to 3, row 0 would span 0
        // to 0, and n below would be zero.
        const int sy1 = std::max(sy0 + 1, (y + 1) * picture.height / height);
        for (int x = 0; x < width; ++x) {
            const int sx0 = x * picture.width / width;
            const int sx1 = std::max(sx0 + 1, (x + 1) * picture.width / width);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx)
                    for (int c = 0; c < 3; ++c) sum[c] += picture.at(sx, sy)[c];
            const unsigned n = static_cast<unsigned>((sy1 - sy0) * (sx1 - sx0));
            // Adding n / 2 rounds to nearest: a sum of 40 over 16 pixels gives 3, not 2.
            for (int c = 0; c < 3; ++c) out.at(x, y)[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

void drawLabel(FramePicture& picture, int x, int y, const std::string& text, int scale) {
    const int advance = (glyphWidth + 1) * scale;
    // The black backing reaches one scale unit past the glyphs on every side: six characters at
    // scale 2 get a box 50 wide and 14 high.
    fill(picture, x - scale, y - scale, static_cast<int>(text.size()) * advance + scale,
         (glyphHeight + 2) * scale, 0, 0, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* glyph = glyphOf(text[i]);
        // A character without a glyph keeps its blank cell, since positions follow the index.
        if (!glyph) continue;
        const int gx = x + static_cast<int>(i) * advance;
        for (int row = 0; row < glyphHeight; ++row)
            for (int col = 0; col < glyphWidth; ++col)
                if (glyph->rows[row] & (4 >> col))
                    fill(picture, gx + col * scale, y + row * scale, scale, scale, 255, 255, 255);
    }
}

FramePicture contactSheet(const std::vector<FramePicture>& frames,
                          const std::vector<std::string>& labels, int tileWidth, int tileHeight,
                          int columns) {
    constexpr int gutter = 4;
    const int count = static_cast<int>(frames.size());
    columns = std::max(1, std::min(columns, count));
    // Rounds up: 5 frames in 4 columns need 2 rows. With no frames, columns is 1 and rows 0,
    // leaving a bare strip of gutter.
    const int rows = (count + columns - 1) / columns;
    FramePicture sheet(gutter + columns * (tileWidth + gutter), gutter + rows * (tileHeight + gutter));
    fill(sheet, 0, 0, sheet.width, sheet.height, 64, 64, 64);
    for (int i = 0; i < count; ++i) {
        FramePicture tile = shrink(frames[i], tileWidth, tileHeight);
        // Labelling after the shrink keeps the text sharp, and fill cuts a long label at the
        // tile's edge.
        if (i < static_cast<int>(labels.size())) drawLabel(tile, 4, 4, labels[i], 2);
        // With 200 × 150 tiles in 4 columns, frame 5 lands in column 1, row 1, at (208, 158).
        const int x0 = gutter + (i % columns) * (tileWidth + gutter);
        const int y0 = gutter + (i / columns) * (tileHeight + gutter);
        for (int y = 0; y < tileHeight; ++y)
            std::copy(tile.at(0, y), tile.at(0, y) + tileWidth * 3, sheet.at(x0, y0 + y));
    }
    return sheet;
}
