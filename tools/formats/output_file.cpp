// Temporary output names, and their removal when a tool ends before renaming them.
#include "output_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Names to remove if the process ends early. Fixed storage: a signal handler may read it.
constexpr int maxPending = 8;
constexpr size_t maxName = 4096;
char pending[maxPending][maxName];
volatile sig_atomic_t pendingUsed[maxPending];

void removePending() {
    for (int i = 0; i < maxPending; ++i)
        if (pendingUsed[i]) unlink(pending[i]);
}

void onSignal(int sig) {
    removePending();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// A signal that the tool handles itself (or ignores, as SIGHUP under nohup) keeps its handler:
// the tool then removes the file in its own order.
void installCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(removePending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) std::signal(sig, onSignal);
    }
}

int remember(const std::string& name) {
    installCleanup();
    if (name.size() >= maxName) return -1;
    for (int i = 0; i < maxPending; ++i) {
        if (pendingUsed[i]) continue;
        std::memcpy(pending[i], name.c_str(), name.size() + 1);
        pendingUsed[i] = 1;
        return i;
    }
    return -1;
}

void forget(int slot) {
    if (slot >= 0) pendingUsed[slot] = 0;
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path) {
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = path.substr(dir.size());
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    temporary_ = dir + "." + name + "." + std::to_string(getpid()) + ".part" + extension;
    slot_ = remember(temporary_);
}

OutputFile::~OutputFile() {
    if (!temporary_.empty()) unlink(temporary_.c_str());
    forget(slot_);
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
    forget(slot_);
    slot_ = -1;
    temporary_.clear();
    return true;
}
