// Writes the fuzzers' seed corpora: a few valid ".ebr" and PNG files of the kinds the demo
// and its tests use. Usage: fuzz_seeds <ebr folder> <png folder>
#include "test_images.h"
#include "test_meshes.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

// Builds a few meshes and pictures in memory and writes them as files, the ".ebr" ones to the
// first folder and one PNG per table entry to the second. One flag gathers the outcome of the
// writes and decides the exit status: 0 when all succeeded, 1 when one failed, 2 for a wrong
// argument count.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <ebr folder> <png folder>\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    std::filesystem::create_directories(argv[2]);
    std::string ebr = argv[1], png = argv[2];

    const EbrPart tri = triangleMesh("abc");
    const EbrPart quad = quadMesh(0, 0, 1, 1);
    bool ok = writeEbr((ebr + "/one.ebr").c_str(), {tri}) && writeEbr((ebr + "/two.ebr").c_str(), {tri, quad}) &&
              writeEbr((ebr + "/empty.ebr").c_str(), {});

    struct Seed {
        const char* name;
        int colorType, depth;
        bool interlaced;
    } seeds[] = {{"grey1", PNG_COLOR_TYPE_GRAY, 1, false},     {"grey16", PNG_COLOR_TYPE_GRAY, 16, true},
                 {"greyalpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {"rgb", PNG_COLOR_TYPE_RGB, 8, true},
                 {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false}, {"palette", PNG_COLOR_TYPE_PALETTE, 4, false}};
    for (const Seed& s : seeds) {
        PngLayout layout;
        layout.width = 5;
        layout.height = 3;
        layout.colorType = s.colorType;
        layout.bitDepth = s.depth;
        layout.interlaced = s.interlaced;
        // Sixty samples are enough for four channels at 5 × 3. The mask keeps each within the
        // depth: at depth 1, i = 3 gives 111 & 1 = 1.
        for (int i = 0; i < 5 * 3 * 4; ++i) layout.samples.push_back(static_cast<uint16_t>((i * 37) & ((1 << s.depth) - 1)));
        if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
            layout.palette.assign(16 * 3, 0x40);
            layout.paletteAlpha = {0, 128};
            // Samples are indices into the 16 palette entries; depth 4 already keeps them below
            // 16, a greater depth would not.
            for (uint16_t& v : layout.samples) v &= 15;
        }
        if (s.colorType == PNG_COLOR_TYPE_RGB) layout.gamma = 0.45455;
        // The write stands before `ok`, so one failed seed does not keep the later ones from being
        // written.
        ok = writeBytes(png + "/" + s.name + ".png", encodePng(layout)) && ok;
    }
    return ok ? 0 : 1;
}
