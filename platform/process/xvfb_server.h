// A private X server for a program that draws without a display (a test, the frame tool, a
// benchmark): starts Xvfb on a free display and points DISPLAY at it, so such programs run
// side by side without touching each other or a user's desktop.
#pragma once

#include "child_process.h"

#include <memory>
#include <string>
#include <vector>

// Starts the X server `argv` with "-displayfd 3" added (its descriptor 3 a pipe, whatever
// `setup` gives it besides) into `server`, and waits up to `seconds` for the display (":N")
// that it writes there once it accepts clients; empty when it never does, or when
// `abandonFd` (if not -1) becomes readable first.
std::string startXServer(std::vector<std::string> argv, ChildSetup setup, double seconds,
                         std::unique_ptr<ChildProcess>& server, int abandonFd = -1);

class XvfbServer {
public:
    // Starts "Xvfb -screen 0 <screen>" (width x height x depth; its one mode) and waits until
    // it accepts clients. An empty screen starts no server: ok() is false. The wait is
    // abandoned (ok() false) when `abandonFd`, if not -1, becomes readable: a program's stop.
    explicit XvfbServer(const std::string& screen = "800x600x24", int abandonFd = -1);
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool ok() const { return server_ && server_->running() && !display_.empty(); }
    // Looks, without waiting, whether the server is still running (ok() is false after it has
    // ended under its clients).
    bool alive();
    // Ends the server now, as if the display were switched off under its clients.
    void stop();
    const std::string& display() const { return display_; }

    // A display name on which no X server listens (no socket, no lock file), for running a
    // program with no display at all.
    static std::string absentDisplay();

    // One server for the whole program, started on first use with `screen` and `abandonFd` (as
    // for the constructor; later calls' are not looked at).
    static XvfbServer& shared(const std::string& screen = "800x600x24", int abandonFd = -1);
    // What a program that draws without a display does before it makes its window: message
    // boxes become lines on stderr (unless DEMO_MSGBOX says otherwise already), the live demo's
    // multisampling setting (DEMO_AA) is dropped, and the shared server starts. Without one,
    // "PROGRAM: no private Xvfb; using DISPLAY as set" on stderr and false: the window then
    // goes on DISPLAY as set, and no real screen's mode is switched. `screen` and `abandonFd` as
    // for shared(): a program drawing frames of another size asks for a screen of it, and one
    // that watches for a stop gives its stop's descriptor (a start abandoned for it says nothing).
    static bool startForDrawing(const char* program, const std::string& screen = "800x600x24", int abandonFd = -1);

private:
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
};
