// A private KDE Plasma compositor for a test: kwin_wayland on its virtual back end (no screen,
// no input devices) with one output of a chosen size and XWayland, on a D-Bus session bus of its
// own. Its screenshots come from kwin itself, through its screenshot D-Bus interface
// (org.kde.KWin.ScreenShot2, the one Spectacle uses), which kwin opens to any caller when
// KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 is in its environment.
#pragma once

#include "session_bus.h"
#include "wayland_desktop.h"

#include <memory>

class KWinServer : public WaylandDesktop {
public:
    // One output of width × height; waits until XWayland is up.
    KWinServer(int width, int height);
    ~KWinServer() override;
    const char* name() const override { return "kwin"; }
    std::vector<uint8_t> screenshot(int* width, int* height) override;
    // The size of the output kwin captures (its mode, at scale 1).
    std::string outputMode() override;

private:
    std::unique_ptr<SessionBus> bus_;
};
