// A private real X server for a test: Xorg with the dummy video driver, started as root on a
// display number of its own (-displayfd), with its own log and scratch folder, so tests that
// switch display modes run side by side without touching each other or a user's desktop.
#pragma once

#include "child_process.h"
#include "scratch_dir.h"

#include <memory>
#include <string>

class XorgServer {
public:
    // Starts Xorg with the config file at `configPath` (absolute) and waits until it accepts
    // clients. Does not touch $DISPLAY.
    explicit XorgServer(const std::string& configPath);
    ~XorgServer();
    XorgServer(const XorgServer&) = delete;
    XorgServer& operator=(const XorgServer&) = delete;

    bool ok() const { return server_ && server_->running() && !display_.empty(); }
    const std::string& display() const { return display_; }
    // Xorg's own log, for a failure's message.
    std::string log() const;

    // The screen's size and mode as XRandR reports them: "1280x1024" when the first lit output
    // shows that mode on a screen of the same size; otherwise "<mode> on <screen size>";
    // empty when the server cannot be asked.
    std::string mode();
    // Waits up to `seconds` for mode() to be `wanted`; the seconds it took, or -1.
    double waitForMode(const std::string& wanted, double seconds);
    // Switches the first output to a mode by name, as a user would with `xrandr`.
    bool setMode(const std::string& name);

private:
    ScratchDir scratch_;
    std::unique_ptr<ChildProcess> server_;
    std::string display_;
    void* connection_ = nullptr;  // the Xlib connection, opened on first use
};

// The mode of any X display (XWayland's, say) in XorgServer::mode()'s words, asked over a
// connection of its own; empty when the display cannot be reached.
std::string screenMode(const std::string& display);

// The path of a dummy-driver config among the test support files (DEMO_SOURCE_DIR's
// tests/support): "xorg_dummy.conf" has a 1280x1024 desktop with 800x600 among its modes,
// "xorg_dummy_no_800x600.conf" the same desktop without that mode.
std::string xorgDummyConfig(const std::string& name = "xorg_dummy.conf");
