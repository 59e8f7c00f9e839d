// openRegularFile on POSIX: open without blocking, look at what was opened, then hand it over
// as an ordinary blocking stdio stream.
#include "regular_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// nullptr after closing fd (when open) and saying why.
std::FILE* refuse(int fd, std::string* refusal, const std::string& why) {
    if (fd >= 0) close(fd);
    if (refusal) *refusal = why;
    return nullptr;
}

std::string systemReason() { return std::string("cannot open: ") + std::strerror(errno); }

}  // namespace

std::FILE* openRegularFile(const char* path, std::string* refusal) {
    if (!path) return refuse(-1, refusal, "cannot open: no file name");
    // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(fd, refusal, errno == EISDIR ? "is a folder" : systemReason());
    struct stat st {};
    if (fstat(fd, &st) != 0) return refuse(fd, refusal, systemReason());
    if (S_ISDIR(st.st_mode)) return refuse(fd, refusal, "is a folder");
    if (!S_ISREG(st.st_mode)) return refuse(fd, refusal, "not a regular file");
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) return refuse(fd, refusal, systemReason());
    std::FILE* file = fdopen(fd, "rb");
    if (!file) return refuse(fd, refusal, systemReason());
    return file;
}
