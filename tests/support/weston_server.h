// A private Wayland desktop for a test: weston, the reference Wayland compositor, with its own
// runtime folder, log and scratch folder, so programs run as on a Wayland desktop without
// touching another test or a user's session. Either on its headless back end (no screen, no
// input devices) with XWayland for X programs, or nested in a window of an X server, where it
// has a seat (keyboard and pointer) for native Wayland programs.
#pragma once

#include "child_process.h"
#include "scratch_dir.h"

#include <map>
#include <memory>
#include <string>

class WestonServer {
public:
    // Headless with XWayland and one output of width × height; waits until XWayland's display
    // listens (XWayland itself starts with the first X client).
    WestonServer(int width, int height);
    // Nested: one output of width × height in a window on the X display `parentDisplay`, with
    // a seat; waits until its Wayland socket accepts clients.
    WestonServer(int width, int height, const std::string& parentDisplay);
    ~WestonServer();  // stops weston, which ends XWayland and its own clients
    WestonServer(const WestonServer&) = delete;
    WestonServer& operator=(const WestonServer&) = delete;

    bool ok() const { return server_ && server_->running() && ready_; }
    // XWayland's X display, ":N" (headless only).
    const std::string& display() const { return display_; }
    // What a native Wayland client needs to find this compositor.
    std::map<std::string, std::string> waylandEnvironment() const;
    // What went wrong, with weston's own log, for a failure's message.
    std::string log() const;

private:
    void start(int width, int height, const std::string& parentDisplay);

    ScratchDir scratch_;
    std::string runtime_, socket_ = "wayland-test", display_, failure_;
    std::unique_ptr<ChildProcess> server_;
    bool ready_ = false;
};
