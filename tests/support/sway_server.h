// A private sway desktop for a test: sway (wlroots) on its headless back end with one output of
// a chosen mode and XWayland, as its users run it but with nothing of theirs (no config, no
// input devices). sway refuses to run as root, so as root it runs as an unprivileged user (see
// DesktopUser), and so do its clients; its screenshots are taken by grim through sway's own
// Wayland socket, its output's mode asked of sway through its IPC socket (swaymsg).
#pragma once

#include "wayland_desktop.h"

class SwayServer : public WaylandDesktop {
public:
    // One output of width × height; waits until XWayland is up.
    SwayServer(int width, int height);
    const char* name() const override { return "sway"; }
    std::vector<uint8_t> screenshot(int* width, int* height) override;
    std::string outputMode() override;
};
