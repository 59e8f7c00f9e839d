// The installed command that starts the demo. The demo reads its files from its working
// folder, so this finds the data folder and the demo program installed beside it (relative to
// this executable, wherever the install prefix is and whatever the current folder), makes the
// data folder the working folder and replaces itself with the demo. The environment passes
// through unchanged and no shell is involved, so any path works. The demo takes no command
// line: this answers --help and --version itself, and any other argument is a usage error
// (one line on standard error naming it, status 2). A failure to start is one line on standard
// error and exit status 1. These are the statuses the makers' tools use too; with no options to
// declare, it reads its one argument itself rather than through their parser, which stays out
// of the run build.
#include "executable_folder.h"
#include "exit_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

int fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "%s: %s %s: %s\n", LAUNCHER_NAME, what, path.c_str(), std::strerror(errno));
    return kFailure;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string arg = argv[1];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: %s [--help | --version]: shows the 90-second demo fullscreen with its music; "
                        "Escape ends it\n",
                        LAUNCHER_NAME);
            return kSuccess;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", LAUNCHER_NAME, LAUNCHER_VERSION);
            return kSuccess;
        }
        std::fprintf(stderr, "%s: unknown %s %s: the demo takes none (see %s --help)\n", LAUNCHER_NAME,
                     arg.size() > 1 && arg[0] == '-' ? "option" : "argument", arg.c_str(), LAUNCHER_NAME);
        return kUsage;
    }
    const std::string folder = executableFolder();
    if (folder.empty()) return fail("cannot find its own folder through", "/proc/self/exe");
    const std::string dataFolder = folder + LAUNCHER_DATA_DIR;
    const std::string program = folder + LAUNCHER_PROGRAM;
    if (chdir(dataFolder.c_str()) != 0) return fail("cannot enter the data folder", dataFolder);
    execv(program.c_str(), argv);
    return fail("cannot start", program);
}
