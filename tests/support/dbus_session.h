// A private D-Bus session bus for a test's desktop programs (a sound server's session manager, a
// compositor's own services): dbus-daemon on a socket in the test's scratch folder, with the
// machine's system bus out of reach, so nothing reaches a user's session or the machine's services.
#pragma once

#include "child_process.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The command that runs the daemon of the bus listening at `socketPath`, in the foreground.
std::vector<std::string> dbusSessionCommand(const std::string& socketPath);
// What a client needs to use that bus as its session bus and find no system bus (the path
// `socketPath` + ".no-system-bus", which nothing makes).
std::map<std::string, std::string> dbusSessionEnvironment(const std::string& socketPath);

// The daemon of such a bus for the object's lifetime, its output in `logPath`.
class DBusSession {
public:
    // Starts the daemon and waits until its socket exists.
    DBusSession(const std::string& socketPath, const std::string& logPath);
    ~DBusSession();  // stops the daemon
    DBusSession(const DBusSession&) = delete;
    DBusSession& operator=(const DBusSession&) = delete;

    bool ok() const { return daemon_ && daemon_->running() && failure_.empty(); }
    const std::map<std::string, std::string>& environment() const { return environment_; }
    // What went wrong, with the daemon's own output, for a failure's message.
    std::string log() const;

private:
    std::string logPath_, failure_;
    std::map<std::string, std::string> environment_;
    std::unique_ptr<ChildProcess> daemon_;
};
