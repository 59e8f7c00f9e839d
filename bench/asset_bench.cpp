// Asset loading figures: each file of the demo's asset set, a 1M-triangle ".ebr" against a
// bare read plus normals, and the JPEG path split into decode and mipmap upload.
// Usage: asset_bench [data folder]   (default build/data). Runs on its own private Xvfb.
#include "ebr_writer.h"
#include "gl_window.h"
#include "image_files.h"
#include "jpeg_reader.h"
#include "mesh.h"
#include "monotonic_clock.h"
#include "packed_pixel_rows.h"
#include "picture.h"
#include "texture.h"
#include "xvfb_server.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

// A fresh folder under /tmp for the object's lifetime.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp overwrites the six X in place, so the pattern has to be a writable array. When
        // it fails, dir_ stays empty.
        char pattern[] = "/tmp/asset_bench_XXXXXX";
        if (mkdtemp(pattern)) dir_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which matters because an
        // exception leaving a destructor ends the program.
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
    }
    // Two copies would share one folder, and the first to be destroyed would delete it under the
    // other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

private:
    std::string dir_;
};

// The median of `runs` timings of f, in milliseconds.
double medianMs(int runs, const std::function<void()>& f) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double start = monotonicSeconds();
        f();
        times.push_back((monotonicSeconds() - start) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct AssetFile {
    const char* name;
    bool mesh;
};

// The asset set in load order.
const AssetFile assetFiles[] = {
    {"b2.ebr", true},        {"box.ebr", true},      {"box.ebr", true},      {"current2.jpg", false},
    {"hisphere.ebr", true},  {"red.png", false},     {"ledd.ebr", true},     {"brvnet01.png", false},
    {"zkube.ebr", true},     {"star.png", false},    {"blue.jpg", false},    {"smult.ebr", true},
    {"texture.jpg", false},  {"brvbth02.PNG", false}, {"okube.ebr", true},   {"macgyver.jpg", false},
    {"tvshop.jpg", false}};

void assetSet(const std::string& dataDir) {
    std::printf("== asset set from %s (median of 5 loads each)\n", dataDir.c_str());
    double total = 0.0;
    int missing = 0;
    for (const AssetFile& file : assetFiles) {
        std::string path = dataDir + "/" + file.name;
        if (!std::filesystem::exists(path)) {
            std::printf("  %-14s missing\n", file.name);
            ++missing;
            continue;
        }
        double ms = medianMs(5, [&] {
            if (file.mesh) {
                Mesh mesh(path.c_str());
            } else {
                Texture texture(path.c_str());
                // glFinish makes the timing include the upload, as GL calls may return before
                // their work is done. The texture's destructor deletes the same name again, which
                // GL ignores because the name is no longer in use.
                GLuint name = texture.textureName;
                glFinish();
                glDeleteTextures(1, &name);
            }
        });
        // The total adds up medians; a missing file contributes nothing, hence the note printed
        // beside it.
        total += ms;
        std::printf("  %-14s %8.3f ms  (%ju bytes)\n", file.name, ms,
                    static_cast<uintmax_t>(std::filesystem::file_size(path)));
    }
    std::printf("  %-14s %8.3f ms%s\n", "total", total,
                missing ? "  (files missing: build the data first, or pass the data folder)" : "");
}

void bigMesh() {
    // A 708 × 708 vertex grid on a wavy surface: 999 698 triangles.
    const int side = 708;
    EbrPart part;
    part.name = "grid";
    part.vertices.reserve(side * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            part.vertices.push_back({float(x), float(y), float(std::sin(x * 0.05) * std::cos(y * 0.07)), x / float(side),
                                     y / float(side)});
    // Both loops stop one short of the edge, so the neighbours b, c and d always exist: the last
    // cell has a = 500554 and d = 501263, the last vertex. That makes 707 × 707 cells of two
    // triangles each.
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            // Vertices were stored row by row, so the one below a is side further on. The first
            // cell has a = 0, b = 1, c = 708, d = 709 and gives triangles 0 1 709 and 0 709 708,
            // which share the diagonal and wind the same way.
            uint32_t a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            part.indices.insert(part.indices.end(), {a, b, d, a, d, c});
        }
    TempFolder dir;
    std::string path = dir.path("big.ebr");
    if (!writeEbr(path.c_str(), {part})) {
        std::printf("== 1M-triangle mesh: cannot write %s\n", path.c_str());
        return;
    }
    const size_t bytes = std::filesystem::file_size(path);
    const int triangles = static_cast<int>(part.indices.size() / 3);

    int parts = 0;
    double load = medianMs(5, [&] {
        Mesh mesh(path.c_str());
        parts = mesh.partCount;
    });
    // The floor: the same bytes read in one fread into a fresh buffer, plus the normals of
    // the same part.
    double read = medianMs(5, [&] {
        // A new buffer on each run puts allocation and first touch of the memory into the timing;
        // new[] without an initializer adds no zero fill.
        std::unique_ptr<uint8_t[]> raw(new uint8_t[bytes]);
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t got = f ? std::fread(raw.get(), 1, bytes, f) : 0;
        if (f) std::fclose(f);
        if (got != bytes) std::printf("short read\n");
    });
    // Filled outside the timed call, so that computeNormals is measured alone.
    MeshPart floorPart(static_cast<int32_t>(part.vertices.size()), triangles);
    for (size_t j = 0; j < part.vertices.size(); ++j) {
        floorPart.positions[j] = {part.vertices[j].x, part.vertices[j].y, part.vertices[j].z};
        floorPart.texCoords[2 * j] = part.vertices[j].u;
        floorPart.texCoords[2 * j + 1] = part.vertices[j].v;
    }
    // A byte-for-byte copy: it relies on floorPart.indices having 32-bit elements, three for each
    // triangle.
    std::memcpy(floorPart.indices, part.indices.data(), part.indices.size() * sizeof(uint32_t));
    double normals = medianMs(5, [&] { floorPart.computeNormals(); });
    std::printf("== 1M-triangle mesh: %d triangles, %zu vertices, %.1f MB, %d part (median of 5)\n", triangles,
                part.vertices.size(), bytes / 1e6, parts);
    std::printf("  Mesh load            %8.2f ms\n", load);
    std::printf("  bare fread           %8.2f ms\n", read);
    std::printf("  computeNormals       %8.2f ms\n", normals);
    // 1.00 means that loading costs no more than the floor; a load of 30 ms against 10 ms reading
    // and 15 ms normals prints 1.20.
    std::printf("  load / (read + normals) = %.2f\n", load / (read + normals));
}

void jpegPath(const std::string& label, const std::string& path) {
    std::unique_ptr<Image> image;
    // Each run replaces the previous image, and the last one is kept for the upload timing below.
    double decode = medianMs(5, [&] { image = loadJpeg(path.c_str()); });
    if (!image || !image->pixels) {
        std::printf("  %-22s no image\n", label.c_str());
        return;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    double upload = medianMs(5, [&] {
        // All five runs upload into the same texture name, so the later ones redefine levels that
        // already exist.
        glBindTexture(GL_TEXTURE_2D, name);
        const PackedPixelRows packedRows;
        gluBuild2DMipmaps(GL_TEXTURE_2D, 3, image->width, image->height, GL_RGB, GL_UNSIGNED_BYTE, image->pixels.get());
        glFinish();
    });
    glDeleteTextures(1, &name);
    std::printf("  %-22s %5d x %-5d decode %8.3f ms   mipmap upload %8.3f ms\n", label.c_str(), image->width,
                image->height, decode, upload);
}

void jpegSplit(const std::string& dataDir) {
    std::printf("== JPEG path: decode (loadJpeg) and mipmap upload (gluBuild2DMipmaps + glFinish), median of 5\n");
    TempFolder dir;
    for (int side : {256, 1024, 2048}) {
        Picture picture(side, side, 3);
        uint8_t* pixels = picture.pixel(0, 0);
        // Samples climb by 7 and shift by a further 13 after every 3000, modulo 256: sample 1 is
        // 7, sample 3000 is 21. Neighbouring samples therefore differ, where a flat picture would
        // give the decoder little to do.
        for (size_t i = 0; i < picture.samples().size(); ++i) pixels[i] = static_cast<uint8_t>((i * 7 + (i / 3000) * 13) & 0xFF);
        std::string path = dir.path("gen" + std::to_string(side) + ".jpg");
        writePicture(path.c_str(), picture);
        jpegPath("generated " + std::to_string(side), path);
    }
    for (const AssetFile& file : assetFiles) {
        std::string name = file.name;
        std::string path = dataDir + "/" + name;
        // The length test comes first because size() - 4 would wrap around for a shorter name. The
        // match is case-sensitive, and absent files are passed over silently.
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".jpg") == 0 && std::filesystem::exists(path))
            jpegPath(name, path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("DEMO_MSGBOX", "stderr", 1);  // a missing file must not wait on a message box
    std::string dataDir = argc > 1 ? argv[1] : "build/data";
    if (!XvfbServer::shared().ok()) std::fprintf(stderr, "asset_bench: no private Xvfb; using DISPLAY as set\n");
    // The window lives to the end of main because the textures created by the benchmarks need its
    // context.
    GLWindow window(320, 240, 32, false, "asset_bench");
    if (!window.hrc) {
        std::fprintf(stderr, "asset_bench: no GL context\n");
        return 1;
    }
    assetSet(dataDir);
    bigMesh();
    jpegSplit(dataDir);
    return 0;
}
