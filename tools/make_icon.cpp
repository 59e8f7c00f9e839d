// Build step: paints the desktop icon at one size and writes it as a PNG file. The file
// appears whole or not at all: it is written under a temporary name and renamed at the end.
#include "demo_icon.h"
#include "image_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: make_icon SIZE FILE.png\n  paints the demo's icon, SIZE x SIZE pixels (16 to 1024)\n");
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon SIZE FILE.png\n");
        return 1;
    }
    char* end = nullptr;
    const long size = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || size < 16 || size > 1024) {
        std::fprintf(stderr, "make_icon: the size must be a whole number from 16 to 1024: %s\n", argv[1]);
        return 1;
    }
    const std::string path = argv[2];
    const std::string temporary = path + ".part.png";  // the extension picks PNG
    if (!writePicture(temporary.c_str(), paintIcon(static_cast<int>(size)))) {
        std::remove(temporary.c_str());
        return 1;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "make_icon: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
