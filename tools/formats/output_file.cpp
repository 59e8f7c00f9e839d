// Temporary output names beside the file a target leads to, their flush and rename, and their
// removal when a tool ends before renaming them.
#include "output_file.h"

#include "stop_signals.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs from a stop's signal handler or at exit: only async-signal-safe calls.
void removeTemporary(const void* name) { unlink(static_cast<const char*>(name)); }

// The folder part of `path`, with its slash; empty for a bare name.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Where `path` leads through its symbolic links: a relative link counts from the link's own
// folder. A chain longer than the kernel follows stays a link, which stat() then refuses (ELOOP).
std::string linkTarget(std::string path) {
    char link[PATH_MAX];
    for (int hops = 0; hops < 40; ++hops) {
        const ssize_t n = readlink(path.c_str(), link, sizeof link);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof link)) break;  // not a link (or none at all)
        const std::string to(link, static_cast<size_t>(n));
        path = to[0] == '/' ? to : folderOf(path) + to;
    }
    return path;
}

// What a target that takes no file is, for its message.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    return "it is a socket";
}

}  // namespace

OutputFile::OutputFile(const std::string& path) : path_(path), target_(linkTarget(path)) {
    const std::string dir = folderOf(target_);
    const std::string name = path.substr(folderOf(path).size());
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    temporary_ = dir + "." + target_.substr(dir.size()) + "." + std::to_string(getpid()) + ".part" + extension;
    slot_ = addStopCleanup(removeTemporary, temporary_.c_str());
}

OutputFile::~OutputFile() {
    if (!temporary_.empty()) unlink(temporary_.c_str());
    removeStopCleanup(slot_);
}

bool OutputFile::fail(const char* tool, const std::string& reason) const {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", tool, path_.c_str(), reason.c_str());
    return false;
}

bool OutputFile::takesFile(const char* tool) const {
    struct stat info {};
    if (stat(target_.c_str(), &info) == 0)
        return S_ISREG(info.st_mode) || fail(tool, kindOf(info.st_mode));
    return errno == ENOENT || fail(tool, std::strerror(errno));
}

bool OutputFile::ready(const char* tool) {
    if (!takesFile(tool)) return false;
    const int fd = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0 && close(fd) == 0) return true;
    return fail(tool, std::strerror(errno));
}

bool OutputFile::commit(const char* tool) {
    if (!takesFile(tool)) return false;
    const int fd = open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(tool, std::strerror(errno));
    // The replaced file's permissions stay: a new version is not a new file to its owner.
    struct stat replaced {};
    if (stat(target_.c_str(), &replaced) == 0) fchmod(fd, replaced.st_mode & 07777);
    // "Written" means on disk: a write error the writer's buffers hid shows here.
    const bool flushed = fsync(fd) == 0;
    const int flushError = errno;
    const bool closed = close(fd) == 0;
    if (!flushed || !closed) return fail(tool, std::strerror(flushed ? errno : flushError));
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(tool, std::strerror(errno));
    removeStopCleanup(slot_);
    slot_ = -1;
    temporary_.clear();
    // The new name on disk too; the file is in place whatever this says.
    const std::string dir = folderOf(target_);
    const int folder = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}
