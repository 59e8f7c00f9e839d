// A private Xorg server on the dummy video driver for a test: real display modes that a
// program can switch (1280x1024, the desktop, 1024x768 and 800x600), unlike Xvfb's fixed
// screen. Each server picks its own display number (-displayfd) and writes its own log.
#pragma once

#include "scratch_dir.h"

#include <string>
#include <sys/types.h>

class XorgDummyServer {
public:
    // Writes the configuration into a scratch folder, starts Xorg and waits until it
    // accepts clients. Does not change DISPLAY.
    XorgDummyServer();
    ~XorgDummyServer();
    XorgDummyServer(const XorgDummyServer&) = delete;
    XorgDummyServer& operator=(const XorgDummyServer&) = delete;

    bool ok() const { return pid_ > 0 && !display_.empty(); }
    const std::string& display() const { return display_; }
    std::string logPath() const { return dir_.path("xorg.log"); }
    // The screen's size now, as the server reports it; false when it cannot be asked.
    bool screenSize(int* width, int* height) const;

private:
    ScratchDir dir_;
    pid_t pid_ = -1;
    std::string display_;
};
