// The installed command that starts the demo. The demo reads its files from its working
// folder, so this finds the data folder and the demo program installed beside it (relative to
// this executable, wherever the install prefix is and whatever the current folder), makes the
// data folder the working folder and replaces itself with the demo. The environment passes
// through unchanged and no shell is involved, so any path works. The demo takes no command
// line: this answers --help and --version itself, and passes --aa and --no-aa (multisampling
// on or off: DEMO_AA=1 or 0) and --window (an 800 × 600 window instead of the display's mode
// switched: DEMO_WINDOW=1) in the demo's environment; any other argument is a usage error
// (one line on standard error naming it, status 2). A failure to start is one line on standard
// error and exit status 1. These are the statuses the makers' tools use too; with no options to
// declare, it reads its one argument itself rather than through their parser, which stays out
// of the run build.
#include "executable_folder.h"
#include "exit_status.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf("usage: %s [--aa | --no-aa] [--window] [--help | --version]: shows the 90-second demo "
                        "fullscreen with its music; Escape ends it. --aa: smooth edges (multisampling) where "
                        "the graphics offer them; --no-aa: without (the default); --window: in an 800x600 "
                        "window, the display's mode left as it is\n",
                        LAUNCHER_NAME);
            return kSuccess;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", LAUNCHER_NAME, LAUNCHER_VERSION);
            return kSuccess;
        }
        if (arg == "--aa" || arg == "--no-aa") {
            setenv("DEMO_AA", arg == "--aa" ? "1" : "0", 1);
        } else if (arg == "--window") {
            setenv("DEMO_WINDOW", "1", 1);
        } else {
            std::fprintf(stderr, "%s: unknown %s %s: the demo takes --aa, --no-aa and --window (see %s --help)\n",
                         LAUNCHER_NAME, arg.size() > 1 && arg[0] == '-' ? "option" : "argument", arg.c_str(),
                         LAUNCHER_NAME);
            return kUsage;
        }
    }
    const std::string folder = executableFolder();
    if (folder.empty()) return fail("cannot find its own folder through", "/proc/self/exe");
    const std::string dataFolder = folder + LAUNCHER_DATA_DIR;
    const std::string program = folder + LAUNCHER_PROGRAM;
    if (chdir(dataFolder.c_str()) != 0) return fail("cannot enter the data folder", dataFolder);
    char* const demoArgs[] = {argv[0], nullptr};  // the demo itself takes no command line
    execv(program.c_str(), demoArgs);
    return fail("cannot start", program);
}
