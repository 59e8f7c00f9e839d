// WinePrefix: wineboot and "wineserver -k", each run as a child with a deadline.
#include "wine_prefix.h"

#include "child_process.h"

#include <vector>

namespace {
// Runs `argv` with `env` added and output discarded, in its own process group so that a
// program it leaves behind can be ended with it; its exit status, or -1 when it took longer
// than `seconds` (it is then killed with its group) or a signal ended it.
int runWithDeadline(const std::map<std::string, std::string>& env, const std::vector<std::string>& argv,
                    double seconds) {
    ChildProcess::Setup setup;
    setup.setEnv = env;
    setup.ownProcessGroup = true;
    ChildProcess child(argv, setup);
    if (!child.started() || !child.wait(seconds)) return -1;
    return child.status() >= 0 ? child.status() : -1;
}
}  // namespace

WinePrefix::WinePrefix(const std::string& display, double seconds) : prefix_(dir_.path("prefix")) {
    std::map<std::string, std::string> env = environment();
    env["DISPLAY"] = display;
    ok_ = runWithDeadline(env, {"wineboot", "-i"}, seconds) == 0;
    if (!ok_) killServer();
}

WinePrefix::~WinePrefix() { killServer(); }

std::map<std::string, std::string> WinePrefix::environment() const {
    return {{"WINEPREFIX", prefix_},
            {"WINEARCH", "win64"},
            {"WINEDEBUG", "-all"},
            // No Mono or Gecko installer: their dialogs would wait for a click.
            {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
}

void WinePrefix::killServer() const {
    runWithDeadline(environment(), {"wineserver", "-k"}, 30.0);
}
