// Picture storage, the 5 × 7 font and seeded value noise for the texture generator and the
// frame tool.
#include "picture.h"

#include <cmath>
#include <cstring>

// f = 0 gives a and f = 1 gives b. Neither f nor the result is clamped; toByte clamps when the
// colour is stored.
Colour mix(Colour a, Colour b, double f) { return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f}; }
Colour operator+(Colour a, Colour b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Colour operator*(Colour a, double s) { return {a.r * s, a.g * s, a.b * s}; }

uint8_t toByte(double value) {
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0 and does
    // not reach lround.
    if (!(value > 0)) return 0;
    if (value >= 1) return 255;
    // Rounds to the nearest step, halves upward: 0.5 gives 127.5 and is stored as 128.
    return static_cast<uint8_t>(std::lround(value * 255));
}

// The cast makes the whole product a size_t, so a large picture does not overflow int.
Picture::Picture(int width, int height, int channels)
    : width_(width), height_(height), channels_(channels),
      samples_(static_cast<size_t>(width) * height * channels, 0) {}

void Picture::set(int x, int y, Colour c) {
    // Clipping here lets drawText run over the edges. Palette pictures are skipped because they
    // have one byte per pixel, and three writes would spill into the neighbours.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || channels_ < 3) return;
    uint8_t* p = pixel(x, y);
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
}

void Picture::setAlpha(int x, int y, double alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || channels_ != 4) return;
    pixel(x, y)[3] = toByte(alpha);
}

namespace {

struct Glyph {
    char ch;
    // Each row needs its five characters, blanks included, since drawText reads columns 0 to 4
    // without checking the length.
    const char* rows[7];  // '#' is ink
};

// The order is free, as findGlyph scans from the start; a new character needs only an entry here.
const Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'e', {"     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "}},
    {'s', {"     ", "     ", " ####", "#    ", " ### ", "    #", "#### "}},
    {'-', {"     ", "     ", "     ", " ### ", "     ", "     ", "     "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
};

const Glyph* findGlyph(char ch) {
    for (const Glyph& g : kGlyphs)
        if (g.ch == ch) return &g;
    return nullptr;
}

uint32_t hash(int x, int y, uint32_t seed) {
    // Separate multipliers keep (x, y) and (y, x) apart, and unsigned arithmetic makes the
    // overflow well defined. The shifts and multiplications below spread the high bits down into
    // the low ones, which lattice uses.
    uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^ static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double lattice(int x, int y, int period, uint32_t seed) {
    // In C++ the remainder of a negative number is negative or zero, hence the added period: with
    // period 4, -1 gives -1, then 3, and 5 gives 1. The period must be positive.
    const int px = ((x % period) + period) % period;
    const int py = ((y % period) + period) % period;
    // Keeps 24 bits and divides by their largest value, so both 0 and 1 can occur.
    return (hash(px, py, seed) & 0xFFFFFF) / double(0xFFFFFF);
}

// Keeps 0, 0.5 and 1 in place but is flat at both ends (0.25 gives 0.15625), so the noise shows no
// creases where lattice cells meet.
double smooth(double f) { return f * f * (3 - 2 * f); }

}  // namespace

void drawText(Picture& picture, int x, int y, int scale, const char* text, Colour colour) {
    for (int i = 0; text[i] != '\0'; ++i) {
        const Glyph* g = findGlyph(text[i]);
        // The index i still advances, so an unknown character leaves a gap of one full glyph step.
        if (g == nullptr) continue;
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (g->rows[row][col] != '#') continue;
                // For scale 2, the second character's column 3 starts at x + (6 + 3) * 2 = x + 18
                // and fills two pixels each way. A scale of 0 or less draws nothing.
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        picture.set(x + (i * 6 + col) * scale + dx, y + row * scale + dy, colour);
            }
    }
}

double tiledNoise(double x, double y, int period, uint32_t seed) {
    // floor, not a plain cast, which would round towards zero: -0.25 must fall in cell -1 with
    // fraction 0.75.
    const int ix = static_cast<int>(std::floor(x));
    const int iy = static_cast<int>(std::floor(y));
    const double fx = smooth(x - ix);
    const double fy = smooth(y - iy);
    // Blends the cell's four corners, first along x on its two edges and then along y, so the
    // result stays between the corner values. In the last cell, ix + 1 equals the period and wraps
    // to corner 0, which closes the tile.
    const double top = lattice(ix, iy, period, seed) + (lattice(ix + 1, iy, period, seed) - lattice(ix, iy, period, seed)) * fx;
    const double bottom = lattice(ix, iy + 1, period, seed) +
                          (lattice(ix + 1, iy + 1, period, seed) - lattice(ix, iy + 1, period, seed)) * fx;
    return top + (bottom - top) * fy;
}

double tiledFractal(double x, double y, int period, uint32_t seed) {
    double sum = 0;
    double weight = 0.5;
    for (int octave = 0; octave < 4; ++octave) {
        // Each octave has its own seed, so the layers do not repeat one pattern at different
        // sizes.
        sum += weight * tiledNoise(x, y, period, seed + octave);
        x *= 2;
        y *= 2;
        // Grows with the coordinates to keep the original tile: with period 4, x = 4 becomes 8 in
        // the second octave, where the period is 8 as well.
        period *= 2;
        weight *= 0.5;
    }
    // The weights add up to 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375, so this brings the sum back to 0
    // to 1; another number of octaves needs another divisor.
    return sum / 0.9375;
}
