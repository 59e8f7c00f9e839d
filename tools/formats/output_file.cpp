// Temporary output names, and their removal when a tool ends before renaming them.
#include "output_file.h"

#include "stop_signals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Runs from a stop's signal handler or at exit: only async-signal-safe calls.
void removeTemporary(const void* name) { unlink(static_cast<const char*>(name)); }

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(dir.size());
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    temporary_ = dir + "." + name + "." + std::to_string(getpid()) + ".part" + extension;
    slot_ = addStopCleanup(removeTemporary, temporary_.c_str());
}

OutputFile::~OutputFile() {
    if (!temporary_.empty()) unlink(temporary_.c_str());
    removeStopCleanup(slot_);
}

bool OutputFile::ready(const char* tool) {
    FILE* file = std::fopen(temporary_.c_str(), "wb");
    if (file && std::fclose(file) == 0) return true;
    std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path_.c_str(), std::strerror(errno));
    return false;
}

bool OutputFile::commit(const char* tool) {
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path_.c_str(), std::strerror(errno));
        return false;
    }
    removeStopCleanup(slot_);
    slot_ = -1;
    temporary_.clear();
    return true;
}
