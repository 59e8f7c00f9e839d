// DBusSession: dbus-daemon --session --nofork on a socket path of the caller's; ready once the
// socket file exists (the daemon makes it as it starts listening).
#include "dbus_session.h"

#include "monotonic_clock.h"
#include "scratch_dir.h"

#include <csignal>
#include <unistd.h>

// Builds the daemon's command line and its clients' environment from one socket path, so both name
// the same bus address, and ties the daemon to an object's lifetime. The constructor spawns it and
// polls for the socket file. A failure is not thrown but kept as text in failure_, which ok() and
// log() read.
std::vector<std::string> dbusSessionCommand(const std::string& socketPath) {
    return {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socketPath};
}

std::map<std::string, std::string> dbusSessionEnvironment(const std::string& socketPath) {
    return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socketPath},
            {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + socketPath + ".no-system-bus"}};
}

namespace {
constexpr double kStartSeconds = 10.0;
}

DBusSession::DBusSession(const std::string& socketPath, const std::string& logPath)
    : logPath_(logPath), environment_(dbusSessionEnvironment(socketPath)) {
    // Standard output and error share this one descriptor, and log() reads the file back by its
    // path.
    FileDescriptor log = FileDescriptor::forWriting(logPath);
    ChildProcess::Setup setup;
    setup.descriptors = {{1, log.get()}, {2, log.get()}};
    setup.setEnv = environment_;
    setup.unsetEnv = {"DISPLAY"};  // no autolaunch through an X server
    daemon_ = std::make_unique<ChildProcess>(dbusSessionCommand(socketPath), setup);
    if (!daemon_->started()) {
        failure_ = "dbus-daemon: " + daemon_->error();
        return;
    }
    const double deadline = monotonicSeconds() + kStartSeconds;
    while (access(socketPath.c_str(), F_OK) != 0) {
        // A wait of 0 only polls, so a daemon that dies early ends the loop here with its status
        // instead of using up the 10 s.
        if (daemon_->wait(0)) {
            failure_ = "dbus-daemon ended with status " + std::to_string(daemon_->status());
            return;
        }
        if (monotonicSeconds() > deadline) {
            failure_ = "dbus-daemon made no socket within " + std::to_string(static_cast<int>(kStartSeconds)) + " s";
            return;
        }
        usleep(20000);
    }
}

DBusSession::~DBusSession() {
    if (daemon_) daemon_->stop(SIGTERM, 5);
}

std::string DBusSession::log() const { return failure_ + "\n--- dbus-daemon\n" + readText(logPath_); }
