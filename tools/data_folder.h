// Which folder the frame and capture tools read the demo's files from when no --data is given.
#pragma once

#include <string>

// The working folder, as always, unless it holds no music file and this program runs from an
// install with the demo's data installed beside it: then that data folder, and a line on
// standard error, headed by `program`, says so. Empty means the working folder.
std::string defaultDataFolder(const char* program);
