// WinePrefix: wineboot and "wineserver -k", each run as a child with a deadline.
#include "wine_prefix.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {
double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

// Runs `argv` with `env` added and output discarded, in its own process group so that a
// program it leaves behind can be ended with it; its exit status, or -1 when it took longer
// than `seconds` (it is then killed).
int runWithDeadline(const std::map<std::string, std::string>& env, const char* const* argv,
                    double seconds) {
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        execvp(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    if (pid < 0) return -1;
    double deadline = now() + seconds;
    for (;;) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        if (now() > deadline) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        usleep(50000);
    }
}
}  // namespace

WinePrefix::WinePrefix(const std::string& display, double seconds) : prefix_(dir_.path("prefix")) {
    std::map<std::string, std::string> env = environment();
    env["DISPLAY"] = display;
    const char* const argv[] = {"wineboot", "-i", nullptr};
    ok_ = runWithDeadline(env, argv, seconds) == 0;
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
    const char* const argv[] = {"wineserver", "-k", nullptr};
    runWithDeadline(environment(), argv, 30.0);
}
