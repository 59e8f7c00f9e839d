// The installed command that starts the demo. The demo reads its files from its working
// folder, so this finds the data folder and the demo program installed beside it (relative to
// this executable, wherever the install prefix is and whatever the current folder), makes the
// data folder the working folder and replaces itself with the demo. Arguments and environment
// pass through unchanged and no shell is involved, so any path works. A failure is one line on
// standard error and exit status 1.
#include "executable_folder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "%s: %s %s: %s\n", LAUNCHER_NAME, what, path.c_str(), std::strerror(errno));
    return 1;
}

}  // namespace

int main(int, char** argv) {
    const std::string folder = executableFolder();
    if (folder.empty()) return fail("cannot find its own folder through", "/proc/self/exe");
    const std::string dataFolder = folder + LAUNCHER_DATA_DIR;
    const std::string program = folder + LAUNCHER_PROGRAM;
    if (chdir(dataFolder.c_str()) != 0) return fail("cannot enter the data folder", dataFolder);
    execv(program.c_str(), argv);
    return fail("cannot start", program);
}
