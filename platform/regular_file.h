// Opening a data file for reading without ever waiting on it: only a regular file is opened.
#pragma once

#include <cstdio>

// The file at path opened for reading in binary mode ("rb"), or nullptr when it is missing,
// unreadable, or not a regular file (a directory, a FIFO, a device, a socket). Never blocks:
// a FIFO without a writer is refused, not waited for. The caller closes the result.
std::FILE* openRegularFile(const char* path);
