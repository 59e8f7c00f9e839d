// openRegularFile on Windows: only a file on disk is opened (a folder, a device name such as
// "CON" or a pipe is refused), then handed over as an ordinary stdio stream.
#include "regular_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

std::FILE* refuse(std::string* refusal, const std::string& why) {
    if (refusal) *refusal = why;
    return nullptr;
}

}  // namespace

std::FILE* openRegularFile(const char* path, std::string* refusal) {
    if (!path) return refuse(refusal, "cannot open: no file name");
    // Without FILE_FLAG_BACKUP_SEMANTICS a folder cannot be opened at all.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesA(path);
        const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
        return refuse(refusal, folder ? "is a folder" : "cannot open: error " + std::to_string(error));
    }
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return refuse(refusal, "not a regular file");
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return refuse(refusal, "cannot open: no file descriptor left");
    }
    std::FILE* file = _fdopen(fd, "rb");
    if (!file) {
        _close(fd);
        return refuse(refusal, "cannot open: no stream left");
    }
    return file;
}
