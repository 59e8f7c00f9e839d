// Prints how long each generated data file takes to make (build or paint, then encode and
// write), and the total, which the build pays once per fresh build folder.
#include "demo_meshes.h"
#include "demo_textures.h"
#include "image_files.h"
#include "monotonic_clock.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <filesystem>

int main() {
    char folder[] = "/tmp/data_generation_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::fprintf(stderr, "data_generation_bench: cannot make a temporary folder\n");
        return 1;
    }
    auto seconds = [](double since) { return monotonicSeconds() - since; };
    const double start = monotonicSeconds();
    for (const MeshRecipe& r : meshRecipes()) {
        const double t = monotonicSeconds();
        const std::vector<EbrPart> parts = r.build();
        size_t triangles = 0;
        for (const EbrPart& p : parts) triangles += p.indices.size() / 3;
        writeEbr((std::string(folder) + "/" + r.file).c_str(), parts);
        std::printf("%-14s %8.1f ms  %6zu triangles\n", r.file, seconds(t) * 1000, triangles);
    }
    for (const TextureRecipe& r : textureRecipes()) {
        const double t = monotonicSeconds();
        const Picture picture = r.paint();
        writePicture((std::string(folder) + "/" + r.file).c_str(), picture);
        std::printf("%-14s %8.1f ms  %d x %d\n", r.file, seconds(t) * 1000, picture.width(), picture.height());
    }
    std::printf("all sixteen files: %.3f s\n", seconds(start));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return 0;
}
