// Build step: paints the desktop icon at one size and writes it as a PNG file. The file
// appears whole or not at all: it is an OutputFile, renamed into place at the end.
#include "demo_icon.h"
#include "exit_status.h"
#include "image_files.h"
#include "output_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: make_icon SIZE FILE.png\n  paints the demo's icon, SIZE x SIZE pixels (16 to 1024)\n");
        return kSuccess;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon SIZE FILE.png\n");
        return kUsage;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "make_icon: the size must be a whole number from 16 to 1024: %s\n", argv[1]);
        return kFailure;
    }
    // The temporary name keeps the target's extension, which picks PNG.
    OutputFile file(argv[2]);
    if (!file.ready("make_icon")) return kFailure;
    if (!writePicture(file.temporary().c_str(), paintIcon(static_cast<int>(size)))) return kFailure;
    return file.commit("make_icon") ? kSuccess : kFailure;
}
