// Scratch folders for tests: a fresh empty one under /tmp, and its removal.
#pragma once

#include <string>

std::string makeTempDir();
// Removes a folder made by makeTempDir, with everything in it; leaves any other path alone.
void removeTempDir(const std::string& dir);
