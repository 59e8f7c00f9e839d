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
    // What went wrong, with the daemon's own output.
    std::string log() const;

private:
    ScratchDir scratch_;
    std::unique_ptr<ChildProcess> daemon_;
    bool ready_ = false;
    std::string failure_;
};
