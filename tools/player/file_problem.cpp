// fileProblem on stat(2) and access(2).
#include "file_problem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string fileProblem(const char* path) {
    struct stat st {};
    // stat follows links, so a link whose target is gone also ends here as "no such file".
    if (stat(path, &st) != 0) return errno == ENOENT ? "no such file" : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a file";
    if (S_ISFIFO(st.st_mode)) return "a FIFO, not a file";
    // Folders, devices and FIFOs have returned by now, so a socket is the kind left.
    if (!S_ISREG(st.st_mode)) return "a socket, not a file";
    if (access(path, R_OK) != 0) return std::strerror(errno);
    return "";
}
