// Test pictures made at test time: PNG files of any colour type and depth through libpng's
// writer, JPEG files through libjpeg's compressor, and a scratch folder to hold them.
#pragma once

#include "scratch_dir.h"

#include <cstdint>
#include <string>
#include <vector>

struct PngLayout {
    int width = 1, height = 1;
    int colorType = 2;  // a PNG_COLOR_TYPE_* value
    int bitDepth = 8;
    bool interlaced = false;
    // The samples of each pixel in the colour type's channel order (palette: the index), rows
    // top first, each sample at the file's depth (0 .. 2^depth - 1).
    std::vector<uint16_t> samples;
    std::vector<uint8_t> palette;  // 3 bytes an entry
    std::vector<uint8_t> paletteAlpha;  // tRNS for palette files
    bool hasTransparentColor = false;  // tRNS for grey and RGB files
    uint16_t transparentColor[3] = {0, 0, 0};  // grey uses the first
    double gamma = 0.0;  // a gAMA chunk when above 0
};

std::vector<uint8_t> encodePng(const PngLayout& layout);

// components 3 (RGB), 1 (grey) or 4 (CMYK, written with libjpeg's Adobe marker).
std::vector<uint8_t> encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                                bool progressive = false, int quality = 95);

// An RGB picture in two horizontal bands: the first `split` rows `top`, the rest `bottom`.
std::vector<uint8_t> twoBands(int width, int height, int split, const uint8_t top[3], const uint8_t bottom[3]);

