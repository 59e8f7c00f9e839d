// Writes the fuzzers' seed corpora: a few valid ".ebr", PNG and JPEG files of the kinds the
// demo and its tests use; and the hostile files, one folder per fuzz target, that each target
// must get through within its memory limits.
// Usage: fuzz_seeds <ebr folder> <png folder> <jpeg folder> <hostile folder>
#include "hostile_files.h"
#include "test_images.h"
#include "test_meshes.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: fuzz_seeds <ebr folder> <png folder> <jpeg folder> <hostile folder>\n");
        return 2;
    }
    std::string ebr = argv[1], png = argv[2], jpeg = argv[3], hostile = argv[4];
    for (const std::string& dir : {ebr, png, jpeg, hostile + "/ebr", hostile + "/png", hostile + "/jpeg"})
        std::filesystem::create_directories(dir);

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
        for (int i = 0; i < 5 * 3 * 4; ++i) layout.samples.push_back(static_cast<uint16_t>((i * 37) & ((1 << s.depth) - 1)));
        if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
            layout.palette.assign(16 * 3, 0x40);
            layout.paletteAlpha = {0, 128};
            for (uint16_t& v : layout.samples) v &= 15;
        }
        if (s.colorType == PNG_COLOR_TYPE_RGB) layout.gamma = 0.45455;
        ok = writeBytes(png + "/" + s.name + ".png", encodePng(layout)) && ok;
    }

    const uint8_t warm[3] = {220, 120, 40}, cool[3] = {30, 90, 200};
    std::vector<uint8_t> rgb = twoBands(9, 7, 3, warm, cool);
    std::vector<uint8_t> grey(9 * 7, 100), cmyk(9 * 7 * 4, 60);
    ok = writeBytes(jpeg + "/baseline.jpg", encodeJpeg(9, 7, 3, rgb)) && ok;
    ok = writeBytes(jpeg + "/progressive.jpg", encodeJpeg(9, 7, 3, rgb, true)) && ok;
    ok = writeBytes(jpeg + "/grey.jpg", encodeJpeg(9, 7, 1, grey)) && ok;
    ok = writeBytes(jpeg + "/cmyk.jpg", encodeJpeg(9, 7, 4, cmyk)) && ok;

    int n = 0;
    for (const HostileFile& file : hostileFiles()) {
        if (file.kind != HostileFile::Bytes) continue;
        std::string name = file.replaces;
        std::string kind = name.find(".ebr") != std::string::npos   ? "ebr"
                           : name.find(".png") != std::string::npos ? "png"
                                                                    : "jpeg";
        ok = writeBytes(hostile + "/" + kind + "/" + std::to_string(n++) + "-" + name, file.make()) && ok;
    }
    return ok ? 0 : 1;
}
