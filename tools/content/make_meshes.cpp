// Build step: writes the demo's ".ebr" mesh files into the folder named on the command line.
#include "exit_status.h"
#include "demo_meshes.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_meshes OUTPUT_DIR\n");
        return kUsage;
    }
    int failures = 0;
    for (const MeshRecipe& recipe : meshRecipes()) {
        const std::string path = std::string(argv[1]) + "/" + recipe.file;
        if (!writeEbr(path.c_str(), recipe.build())) {
            std::fprintf(stderr, "make_meshes: cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures == 0 ? kSuccess : kFailure;
}
