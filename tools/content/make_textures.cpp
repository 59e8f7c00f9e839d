// Build step: paints the demo's textures and writes them into the folder named on the
// command line.
#include "exit_status.h"
#include "demo_textures.h"
#include "image_files.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures OUTPUT_DIR\n");
        return kUsage;
    }
    int failures = 0;
    for (const TextureRecipe& recipe : textureRecipes()) {
        const std::string path = std::string(argv[1]) + "/" + recipe.file;
        if (!writePicture(path.c_str(), recipe.paint())) ++failures;
    }
    return failures == 0 ? kSuccess : kFailure;
}
