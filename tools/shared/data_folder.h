// Which folder the frame and capture tools and the player read the demo's files from when no
// --data is given, and whether that folder holds any of them.
#pragma once

#include <string>
#include <vector>

// The working folder, as always, unless it holds no music file and this program runs from an
// install with the demo's data installed beside it: then that data folder, its path resolved,
// and a line on standard error, headed by `program`, says so. Empty means the working folder.
std::string defaultDataFolder(const char* program);

// Makes `dir` the working folder, where the demo's files are read, after turning each relative
// path in `paths` into an absolute one, so that it still names what the user meant. False, with
// the reason in `error` ("not a folder", or the system's), when it cannot.
bool enterDataFolder(const std::string& dir, const std::vector<std::string*>& paths, std::string& error);

// True when the working folder holds at least one of the demo's files (anything under one of
// their names). Otherwise a picture of it would show nothing at all: false, after one line on
// standard error headed by `program`, "no demo data in DIR: run it in build/data, or name the
// folder with --data", where DIR is `named` (the folder as the user or defaultDataFolder named
// it) or, when that is empty, the working folder's full path.
bool holdsDemoData(const char* program, const std::string& named);
