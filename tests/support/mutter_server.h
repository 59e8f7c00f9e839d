// A private GNOME desktop for a test: mutter, GNOME's compositor, headless with one virtual
// monitor and XWayland for X programs, on the D-Bus session and PipeWire of a PipeWireServer of
// its own. Its monitor is cast to PipeWire through mutter's screen-cast interface, as GNOME's
// screen recorder does, and caught frame by frame: what a viewer of that monitor sees, after
// mutter has placed and scaled every window. Nothing is shared with another test.
#pragma once

#include "child_process.h"
#include "pipewire_server.h"
#include "scratch_dir.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MutterServer {
public:
    // One virtual monitor of width × height; waits until XWayland's display is named and the
    // monitor's cast runs. XWayland's cookie file becomes this process's XAUTHORITY, so that
    // Xlib in the test (DemoProcess's windows and keys) reaches that display too.
    MutterServer(int width, int height);
    ~MutterServer();  // the cast, then mutter (which ends XWayland and its clients), then PipeWire
    MutterServer(const MutterServer&) = delete;
    MutterServer& operator=(const MutterServer&) = delete;

    // True while mutter, the cast and its recorder all run.
    bool ok() const;
    // XWayland's X display, ":N".
    const std::string& display() const { return display_; }
    // What an X program needs to reach XWayland: DISPLAY and XAUTHORITY.
    std::map<std::string, std::string> xEnvironment() const;
    // What went wrong, with mutter's, the cast's and the recorder's output.
    std::string log() const;

    // The monitor's newest frame as RGB, top row first; empty (sizes 0) before the first. mutter
    // sends a frame when something on the monitor changes, about ten a second at most here.
    std::vector<uint8_t> screenshot(int* width, int* height) const;

private:
    PipeWireServer pipewire_;
    ScratchDir scratch_;
    int width_ = 0, height_ = 0;
    std::string display_, authority_, failure_;
    std::unique_ptr<ChildProcess> mutter_, cast_, recorder_;

    void start();
    // Waits up to `seconds`, while `process` runs, for `found` to accept the text of the file
    // at `path`; false, with failure_ naming `what`, when it ends or the time is up first.
    bool awaitText(ChildProcess& process, const std::string& path, const std::string& what,
                   const std::function<bool(const std::string&)>& found, double seconds);
    // Reads "Using public X11 display :N" from mutter's output.
    bool awaitDisplay(double seconds);
    // Starts the cast and reads its PipeWire node from the helper's output.
    bool startCast(std::string* node, double seconds);
};
