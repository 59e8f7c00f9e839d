// defaultDataFolder: the installed data lies at a fixed place relative to the installed tools
// (DATA_DIR_FROM_BIN, from the install layout); a build tree has nothing there. holdsDemoData
// looks for the asset set's own list of files.
#include "data_folder.h"

#include "demo_assets.h"
#include "executable_folder.h"
#include "timeline.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

std::string defaultDataFolder(const char* program) {
    if (access(musicFile, F_OK) == 0) return "";
    const std::string bin = executableFolder();
    if (bin.empty()) return "";
    // Resolved, so that the line below names the folder as the user would look for it
    // (/usr/share/ringpulse, not /usr/bin/../share/ringpulse).
    char* resolved = realpath((bin + DATA_DIR_FROM_BIN).c_str(), nullptr);
    if (resolved == nullptr) return "";
    const std::string installed = resolved;
    std::free(resolved);
    if (access((installed + "/" + musicFile).c_str(), R_OK) != 0) return "";
    std::fprintf(stderr, "%s: no %s here; reading the installed data in %s (--data names another folder)\n",
                 program, musicFile, installed.c_str());
    return installed;
}

bool enterDataFolder(const std::string& dir, const std::vector<std::string*>& paths, std::string& error) {
    struct stat info {};
    if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "not a folder";
        return false;
    }
    char* here = getcwd(nullptr, 0);
    if (here == nullptr || chdir(dir.c_str()) != 0) {
        error = std::strerror(errno);
        std::free(here);
        return false;
    }
    for (std::string* path : paths)
        if (!path->empty() && (*path)[0] != '/') *path = std::string(here) + "/" + *path;
    std::free(here);
    return true;
}

bool holdsDemoData(const char* program, const std::string& named) {
    for (const char* file : demoDataFiles)
        if (access(file, F_OK) == 0) return true;
    std::string folder = named;
    if (folder.empty()) {
        char* here = getcwd(nullptr, 0);
        folder = here != nullptr ? here : ".";
        std::free(here);
    }
    std::fprintf(stderr, "%s: no demo data in %s: run it in build/data, or name the folder with --data\n", program,
                 folder.c_str());
    return false;
}
