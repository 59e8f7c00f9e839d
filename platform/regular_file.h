// Opening a data file for reading without ever waiting on it: only a regular file is opened.
#pragma once

#include <cstdio>
#include <string>

// The file at path opened for reading in binary mode ("rb"), or nullptr when it is missing,
// unreadable, or not a regular file (a directory, a FIFO, a device, a socket). Never blocks:
// a FIFO without a writer is refused, not waited for. The caller closes the result.
// When it gives nullptr and `refusal` is given, *refusal says why in a few words a message
// can put after the file's name: "is a folder", "not a regular file", or "cannot open: "
// and the system's reason ("cannot open: No such file or directory").
std::FILE* openRegularFile(const char* path, std::string* refusal = nullptr);

// "" when openRegularFile opens the file at path, else its refusal: for a tool that checks an
// input before handing its name to a reader, so that the error line says why.
inline std::string regularFileRefusal(const char* path) {
    std::string refusal;
    if (std::FILE* file = openRegularFile(path, &refusal)) std::fclose(file);
    return refusal;
}
