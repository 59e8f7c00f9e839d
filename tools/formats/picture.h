// An in-memory picture that the texture generator and the frame tool paint and the image
// writers store: 8-bit samples, rows packed top row first, as RGB, RGBA or palette indices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct Colour {
    double r, g, b;  // 0 to 1; stored clamped and rounded
};

Colour mix(Colour a, Colour b, double f);
Colour operator+(Colour a, Colour b);
Colour operator*(Colour a, double s);

class Picture {
public:
    // channels: 3 (RGB), 4 (RGBA) or 1 (indices into `palette`). Every sample starts at 0.
    Picture(int width, int height, int channels);

    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    const std::vector<uint8_t>& samples() const { return samples_; }
    uint8_t* pixel(int x, int y) { return &samples_[(static_cast<std::size_t>(y) * width_ + x) * channels_]; }
    const uint8_t* pixel(int x, int y) const { return &samples_[(static_cast<std::size_t>(y) * width_ + x) * channels_]; }

    // RGB and RGBA pictures; out-of-range coordinates are ignored. Alpha stays as it is.
    void set(int x, int y, Colour c);
    void setAlpha(int x, int y, double alpha);
    // Palette pictures.
    void setIndex(int x, int y, uint8_t index) { *pixel(x, y) = index; }

    std::vector<std::array<uint8_t, 3>> palette;

private:
    int width_, height_, channels_;
    std::vector<uint8_t> samples_;
};

uint8_t toByte(double value);

// Lettering with the tools' own 5 × 7 font (some capital letters, the digits, lower-case 'e'
// and 's' for time labels, space, '.', '-' and '+'; anything else draws as a space). Each font pixel becomes a scale × scale block; the
// text's top left corner is at (x, y) and glyphs advance by 6 × scale.
void drawText(Picture& picture, int x, int y, int scale, const char* text, Colour colour);

// Smooth value noise in [0, 1] that repeats every `period` units in x and y; seeded, so the
// same arguments always give the same value.
double tiledNoise(double x, double y, int period, uint32_t seed);
// Four octaves of tiledNoise, still repeating every `period` units.
double tiledFractal(double x, double y, int period, uint32_t seed);
