// defaultDataFolder: the installed data lies at a fixed place relative to the installed tools
// (DATA_DIR_FROM_BIN, from the install layout); a build tree has nothing there.
#include "data_folder.h"

#include "executable_folder.h"
#include "timeline.h"

#include <cstdio>
#include <unistd.h>

std::string defaultDataFolder(const char* program) {
    if (access(musicFile, F_OK) == 0) return "";
    const std::string bin = executableFolder();
    if (bin.empty()) return "";
    const std::string installed = bin + DATA_DIR_FROM_BIN;
    if (access((installed + "/" + musicFile).c_str(), R_OK) != 0) return "";
    std::fprintf(stderr, "%s: no %s here; reading the installed data in %s (--data names another folder)\n",
                 program, musicFile, installed.c_str());
    return installed;
}
