// Which folder the frame and capture tools read the demo's files from when no --data is given.
#pragma once

#include <string>
#include <vector>

// The working folder, as always, unless it holds no music file and this program runs from an
// install with the demo's data installed beside it: then that data folder, and a line on
// standard error, headed by `program`, says so. Empty means the working folder.
std::string defaultDataFolder(const char* program);

// Makes `dir` the working folder, where the demo's files are read, after turning each relative
// path in `paths` into an absolute one, so that it still names what the user meant. False, with
// the reason in `error` ("not a folder", or the system's), when it cannot.
bool enterDataFolder(const std::string& dir, const std::vector<std::string*>& paths, std::string& error);
