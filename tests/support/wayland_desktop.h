// A private Wayland desktop of the kind people run (sway, KDE's kwin), headless, started for one
// test and stopped with it: X programs run on it through XWayland, as on a user's desktop, and
// the test sees the screen through the compositor's own screenshot, which shows what the
// desktop really put on its output (scaled, placed, covered), not what a client drew.
#pragma once

#include "child_process.h"
#include "desktop_user.h"
#include "scratch_dir.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WaylandDesktop {
public:
    virtual ~WaylandDesktop();  // stops the compositor, which ends XWayland
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    // Its short name for messages ("sway", "kwin").
    virtual const char* name() const = 0;
    // True once XWayland's display is known and open to the test's own X connections, while
    // the compositor runs.
    bool ok() const;
    // What went wrong, with the compositor's own log, for a failure's message.
    std::string log() const;

    // XWayland's X display, ":N".
    const std::string& display() const { return session_.at("DISPLAY"); }
    // `argv` as a command that runs it as the desktop's user (unchanged when that is the caller).
    std::vector<std::string> command(const std::vector<std::string>& argv) const;
    // The environment of a program of this desktop's session: its DISPLAY, runtime folder and
    // home, no Wayland socket (X programs go through XWayland) and no X authority file.
    std::map<std::string, std::string> clientEnvironment() const;
    // Variables a program of the session must not inherit from the test.
    static std::vector<std::string> foreignVariables();

    // The whole output as RGB, top row first, taken by the compositor; empty, with the reason
    // in log(), when it cannot be taken.
    virtual std::vector<uint8_t> screenshot(int* width, int* height) = 0;
    // The output's current mode as the compositor reports it, "WIDTHxHEIGHT"; empty, with the
    // reason in log(), when it cannot be asked.
    virtual std::string outputMode() = 0;

protected:
    // Makes the scratch folder with a runtime folder and a home for the desktop's user: an
    // unprivileged one when `unprivileged` and the caller is root (see DesktopUser).
    explicit WaylandDesktop(bool unprivileged);

    // A script for the compositor to run inside its session once XWayland is up: it opens
    // XWayland to the caller when the desktop runs as another user, then records the session's
    // DISPLAY, WAYLAND_DISPLAY and SWAYSOCK for session().
    std::string sessionProbe();
    // Starts the compositor (`argv` run as the desktop's user, with `env` added to the client
    // environment) and waits until the probe has run; false with the reason in log().
    bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env);
    // A variable of the session as the probe found it; empty when unset.
    std::string session(const std::string& name) const;
    // Runs a client program of the session as the desktop's user, with `env` added to the client
    // environment, its standard output caught; nullopt, with the reason in log(), when it
    // fails or runs over 20 s.
    std::optional<std::vector<uint8_t>> runClient(const std::vector<std::string>& argv,
                                                  const std::map<std::string, std::string>& env);
    // Stops the compositor now (a desktop whose services outlive it stops it first).
    void stop();

    ScratchDir scratch_;
    std::string runtime_, home_;
    std::string failure_;        // why the desktop did not start
    std::string clientFailure_;  // why the last client program failed

private:
    bool unprivileged_ = false;
    DesktopUser user_;
    std::map<std::string, std::string> session_{{"DISPLAY", ""}};
    std::unique_ptr<ChildProcess> server_;
};

