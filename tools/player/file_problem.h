// Why a file of the data folder cannot be read as a file, in a maker's words, for the player's
// notices: the loaders themselves only say that it did not load. The shared check
// (regularFileRefusal in regular_file.h) words its refusals for the command-line tools ("not a
// regular file", "cannot open: ..."); the overlay names the kind of thing found instead.
#pragma once

#include <string>

// Empty when `path` (through any links) is a regular file that can be opened for reading;
// otherwise the reason: "no such file", "a folder, not a file", "a device, not a file", "a
// FIFO, not a file", "a socket, not a file", or the system's own words ("Permission denied").
std::string fileProblem(const char* path);
