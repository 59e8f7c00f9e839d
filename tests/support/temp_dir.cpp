// Scratch folders under /tmp with a prefix of their own, so removal never strays.
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>

namespace {
const char kPrefix[] = "/tmp/demo-test-";
}

std::string makeTempDir() {
    std::string pattern = std::string(kPrefix) + "XXXXXX";
    const char* dir = mkdtemp(pattern.data());
    return dir ? dir : "/tmp";
}

void removeTempDir(const std::string& dir) {
    if (dir.rfind(kPrefix, 0) != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}
