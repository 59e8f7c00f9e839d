// Writes the fuzzers' seed corpora: a few valid ".ebr", PNG, JPEG, OBJ and Ogg Vorbis files of
// the kinds the demo, its tools and its tests use; and the hostile files, one folder per fuzz
// target, that each target must get through within its memory limits.
// Usage: fuzz_seeds <seeds folder> <hostile folder>: a folder of each in both, named after the
// target (ebr, png, jpeg, obj, music).
#include "hostile_files.h"
#include "ogg_encoder.h"
#include "test_images.h"
#include "test_meshes.h"

#include <png.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A star of `corners` points that crosses itself at every turn: the triangulation's costliest
// kind of face.
std::string crossingStar(int corners) {
    std::string obj;
    const int step = corners / 2 - 1;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * M_PI * (double(i) * step / corners);
        obj += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    }
    obj += "f";
    for (int i = 1; i <= corners; ++i) obj += " " + std::to_string(i);
    return obj + "\n";
}

// Short OBJ models and music files; the music is a second of two tones, mono and stereo.
bool writeObjAndMusicSeeds(const std::string& obj, const std::string& music) {
    bool ok = writeBytes(obj + "/quad.obj", bytesOf("# a square\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                                                     "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\ng square\nf 1/1 2/2 3/3 4/4\n"));
    ok = writeBytes(obj + "/concave.obj",
                    bytesOf("o arrow\nv 0 0 0\nv 2 1 0\nv 0 2 0\nv 1 1 0\nvn 0 0 1\nusemtl red\n"
                            "f -4//1 -3//1 -2//1 -1//1\nl 1 2\np 3\ng empty\nf 1 2\n")) && ok;
    ok = writeBytes(obj + "/two_groups.obj", bytesOf("v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nv 0 0 1\r\ng a\r\nf 1 2 3\r\n"
                                                      "g b\r\nf 1 3 4\r\nf 1 2 2\r\n")) && ok;
    std::vector<int16_t> tone(2 * 8000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(double(i) * 0.05));
    ok = encodeOggVorbis((music + "/mono.ogg").c_str(), tone.data(), tone.size(), 1, 8000, 0.1f) && ok;
    ok = encodeOggVorbis((music + "/stereo.ogg").c_str(), tone.data(), tone.size() / 2, 2, 22050, 0.1f) && ok;
    return ok;
}

// Inputs at the importer's limits: a face over the corner limit, a star that runs out the
// triangulation's work, an index past any 32-bit one; a music file cut short and one with its
// middle overwritten.
bool writeObjAndMusicHostile(const std::string& obj, const std::string& music, const std::string& musicSeeds) {
    std::string many = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf";
    for (int i = 0; i < 100000; ++i) many += " 1 2 3";
    bool ok = writeBytes(obj + "/many_corners.obj", bytesOf(many + "\n"));
    ok = writeBytes(obj + "/star.obj", bytesOf(crossingStar(9999))) && ok;
    ok = writeBytes(obj + "/huge_index.obj", bytesOf("v 0 0 0\nf 1 2 99999999999999999999\n")) && ok;
    std::vector<uint8_t> song = readBytes(musicSeeds + "/stereo.ogg");
    if (song.size() < 64) return false;
    std::vector<uint8_t> cut(song.begin(), song.begin() + static_cast<long>(song.size() / 2));
    ok = writeBytes(music + "/cut.ogg", cut) && ok;
    for (size_t i = song.size() / 3; i < song.size() / 3 + 32; ++i) song[i] ^= 0xA5;
    return writeBytes(music + "/damaged.ogg", song) && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <seeds folder> <hostile folder>\n");
        return 2;
    }
    const std::string seedsDir = argv[1], hostile = argv[2];
    const std::string ebr = seedsDir + "/ebr", png = seedsDir + "/png", jpeg = seedsDir + "/jpeg";
    for (const char* kind : {"ebr", "png", "jpeg", "obj", "music"}) {
        std::filesystem::create_directories(seedsDir + "/" + kind);
        std::filesystem::create_directories(hostile + "/" + kind);
    }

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
    ok = writeObjAndMusicSeeds(seedsDir + "/obj", seedsDir + "/music") && ok;
    ok = writeObjAndMusicHostile(hostile + "/obj", hostile + "/music", seedsDir + "/music") && ok;
    return ok ? 0 : 1;
}
