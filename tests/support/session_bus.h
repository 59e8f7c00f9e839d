// A private D-Bus session bus for a test's desktop programs (a window manager, a compositor and
// the services they start by name): a dbus-daemon of its own on a socket in a scratch folder,
// starting the machine's session services on demand as a desktop's bus does, and reaching
// nothing of a user's session.
#pragma once

#include "child_process.h"
#include "scratch_dir.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The command that runs the daemon of a session bus listening at `socketPath`, in the
// foreground (for a server that starts its own children, as PipeWireServer does).
std::vector<std::string> dbusSessionCommand(const std::string& socketPath);
// What a client needs to use that bus as its session bus and find no system bus (the path
// `socketPath` + ".no-system-bus", which nothing makes).
std::map<std::string, std::string> dbusSessionEnvironment(const std::string& socketPath);

class SessionBus {
public:
    // Starts the daemon with `env` added to its environment and its services' (a home and
    // settings folders of the caller's), and waits until its socket exists.
    explicit SessionBus(const std::map<std::string, std::string>& env = {});
    ~SessionBus();  // ends the daemon; the services it started see their bus go and end too
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool ok() const { return daemon_ && daemon_->running() && ready_; }
    // The value for DBUS_SESSION_BUS_ADDRESS.
    std::string address() const { return "unix:path=" + scratch_.path("bus"); }
    // dbusSessionEnvironment of this bus, for its clients.
    std::map<std::string, std::string> environment() const { return dbusSessionEnvironment(scratch_.path("bus")); }
    // What went wrong, with the daemon's own output.
    std::string log() const;

private:
    ScratchDir scratch_;
    std::unique_ptr<ChildProcess> daemon_;
    bool ready_ = false;
    std::string failure_;
};
