// SessionBus: dbus-daemon --session in the foreground, its services started with the system
// bus out of reach.
#include "session_bus.h"

#include "monotonic_clock.h"

#include <csignal>
#include <unistd.h>

std::vector<std::string> dbusSessionCommand(const std::string& socketPath) {
    return {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socketPath};
}

std::map<std::string, std::string> dbusSessionEnvironment(const std::string& socketPath) {
    return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath},
            {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socketPath + ".no-system-bus"}};
}

namespace {
constexpr double kStartSeconds = 10.0;
}  // namespace

SessionBus::SessionBus(const std::map<std::string, std::string>& env) {
    FileDescriptor out = FileDescriptor::forWriting(scratch_.path("dbus.log"));
    ChildSetup setup;
    // Output and errors share one descriptor, so the log keeps them in the order they were
    // written.
    setup.descriptors = {{1, out.get()}, {2, out.get()}};
    setup.newSession = true;
    setup.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
    const std::string socket = scratch_.path("bus");
    setup.setEnv = env;
    // Written after env, so this bus's addresses win over entries of the same name from the
    // caller.
    for (const auto& [name, value] : dbusSessionEnvironment(socket)) setup.setEnv[name] = value;
    daemon_ = std::make_unique<ChildProcess>(dbusSessionCommand(socket), setup);
    if (!daemon_->started()) {
        failure_ = daemon_->error();
        return;
    }
    const double deadline = monotonicSeconds() + kStartSeconds;
    // The assignment sits in the condition so that ready_ turns true only when the socket was
    // seen; both failure returns below leave it false.
    while (!(ready_ = access(socket.c_str(), F_OK) == 0)) {
        // wait(0) only polls, so a daemon that has ended is reported at the next look, not after
        // the full deadline.
        if (daemon_->wait(0)) {
            failure_ = "dbus-daemon ended with status " + std::to_string(daemon_->status());
            return;
        }
        if (monotonicSeconds() > deadline) {
            failure_ = "no session bus within " + std::to_string(static_cast<int>(kStartSeconds)) + " s";
            return;
        }
        usleep(20000);
    }
}

SessionBus::~SessionBus() {
    // Stopped in the destructor's body, while scratch_ still holds the socket and the log.
    if (daemon_) daemon_->stop(SIGTERM, 5);
}

// The file is read at each call, so the text includes what the daemon has written since the start.
std::string SessionBus::log() const { return failure_ + "\n" + readText(scratch_.path("dbus.log")); }
