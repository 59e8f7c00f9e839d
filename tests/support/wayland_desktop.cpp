// WaylandDesktop: the folders, the compositor's process, the probe that learns its session's
// variables from inside it, and the client programs (screenshot and query tools) it runs.
#include "wayland_desktop.h"

#include "monotonic_clock.h"

#include <csignal>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr double kStartSeconds = 30.0;
constexpr double kClientSeconds = 20.0;
}  // namespace

// A caller who is not root runs the desktop as itself, whatever was asked for, and command() then
// leaves its argument alone.
WaylandDesktop::WaylandDesktop(bool unprivileged) : unprivileged_(unprivileged && geteuid() == 0) {
    runtime_ = scratch_.path("runtime");
    home_ = scratch_.path("home");
    // The desktop's user reaches its own folders in the caller's scratch folder.
    chmod(scratch_.dir().c_str(), 0711);
    // Both folders are closed to other users, so they must be handed over when the desktop runs as
    // someone else.
    for (const std::string& d : {runtime_, home_}) {
        mkdir(d.c_str(), 0700);
        if (unprivileged_ && !user_.own(d)) failure_ = "cannot give " + d + " to " + user_.name();
    }
    // Without a usable user this reason replaces the one about the folders. Either one makes
    // start() refuse to run.
    if (unprivileged_ && !user_.ok()) failure_ = user_.error();
    // XWayland's sockets go where every X server's do; the compositor makes only the socket.
    mkdir("/tmp/.X11-unix", 01777);
    // The umask cuts the mode given to mkdir, so the sticky, world-writable mode is set again
    // here.
    chmod("/tmp/.X11-unix", 01777);
}

WaylandDesktop::~WaylandDesktop() { stop(); }

void WaylandDesktop::stop() {
    // server_ is null when start() was never reached or refused at once. The destructor comes here
    // again after an early stop.
    if (server_) server_->stop(SIGTERM, 5);
}

bool WaylandDesktop::ok() const { return server_ && server_->running() && failure_.empty() && !display().empty(); }

std::string WaylandDesktop::log() const {
    return failure_ + "\n" + clientFailure_ + "\n--- " + name() + "\n" + readText(scratch_.path("compositor.log"));
}

std::vector<std::string> WaylandDesktop::command(const std::vector<std::string>& argv) const {
    return unprivileged_ ? user_.command(argv) : argv;
}

std::vector<std::string> WaylandDesktop::foreignVariables() {
    // DISPLAY is not listed: clientEnvironment() sets it for clients, and start() removes it
    // itself for the compositor.
    return {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS",
            "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"};
}

std::map<std::string, std::string> WaylandDesktop::clientEnvironment() const {
    return {{"DISPLAY", display()}, {"XDG_RUNTIME_DIR", runtime_}, {"HOME", home_}};
}

std::string WaylandDesktop::sessionProbe() {
    // The script lies in the caller's scratch folder, but its result goes to the runtime folder,
    // which belongs to the desktop's user and so can be written from the session.
    const std::string script = scratch_.path("session-probe.sh"), found = runtime_ + "/session";
    std::string text = "#!/bin/sh\n";
    if (unprivileged_) {
        // XWayland lets in only its own user; the test watches the demo's window from the caller.
        const passwd* caller = getpwuid(geteuid());
        // When xhost fails the script ends before it writes the result, so start() does not take a
        // display the caller cannot open for a ready one.
        text += "xhost +si:localuser:" + std::string(caller ? caller->pw_name : "root") + " >/dev/null || exit 1\n";
    }
    // The variables are expanded by the shell inside the session, not here. Writing to a .part
    // file and renaming it means that start(), which polls for the final name, never reads a
    // half-written result.
    text += "printf 'DISPLAY=%s\\nWAYLAND_DISPLAY=%s\\nSWAYSOCK=%s\\n' \"$DISPLAY\" \"$WAYLAND_DISPLAY\" \"$SWAYSOCK\" > " +
            found + ".part && mv " + found + ".part " + found + "\n";
    writeText(script, text);
    // The desktop's user, who may not be the owner, must be able to read the script.
    chmod(script.c_str(), 0755);
    return script;
}

// Call this from a derived class's constructor or later, not from this class's own: the messages
// use name(), which is pure virtual here.
bool WaylandDesktop::start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
    if (!failure_.empty()) return false;
    FileDescriptor out = FileDescriptor::forWriting(scratch_.path("compositor.log"));
    ChildProcess::Setup setup;
    setup.descriptors = {{1, out.get()}, {2, out.get()}};
    setup.newSession = true;
    setup.unsetEnv = foreignVariables();
    // With the inherited value gone, the DISPLAY that the probe records is the compositor's and
    // not the test's.
    setup.unsetEnv.push_back("DISPLAY");
    setup.setEnv = {{"XDG_RUNTIME_DIR", runtime_}, {"HOME", home_}};
    // The caller's variables go in last, so they replace the defaults of the same name.
    for (const auto& [name, value] : env) setup.setEnv[name] = value;
    server_ = std::make_unique<ChildProcess>(command(argv), setup);
    if (!server_->started()) {
        failure_ = argv[0] + ": " + server_->error();
        return false;
    }
    const std::string found = runtime_ + "/session";
    const double deadline = monotonicSeconds() + kStartSeconds;
    // The probe's file is the only sign of readiness. The loop looks for it every 20 ms and gives
    // up when the compositor ends or the deadline passes.
    while (access(found.c_str(), F_OK) != 0) {
        if (server_->wait(0)) {
            failure_ = std::string(name()) + " ended with status " + std::to_string(server_->status());
            return false;
        }
        if (monotonicSeconds() > deadline) {
            failure_ = std::string(name()) + " did not bring up XWayland within " +
                       std::to_string(static_cast<int>(kStartSeconds)) + " s";
            return false;
        }
        usleep(20000);
    }
    std::istringstream lines(readText(found));
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        // Splitting at the first '=' keeps any later one in the value. DISPLAY has an empty entry
        // from the start, so display() finds the key even before this runs.
        if (equals != std::string::npos) session_[line.substr(0, equals)] = line.substr(equals + 1);
    }
    // The probe writes its file even when DISPLAY is unset, so the file alone does not prove that
    // XWayland is there.
    if (display().empty()) failure_ = std::string(name()) + " ran its session without XWayland";
    return failure_.empty();
}

std::string WaylandDesktop::session(const std::string& name) const {
    const auto found = session_.find(name);
    return found == session_.end() ? std::string() : found->second;
}

std::optional<std::vector<uint8_t>> WaylandDesktop::runClient(const std::vector<std::string>& argv,
                                                              const std::map<std::string, std::string>& env) {
    const std::string outPath = scratch_.path("client.out"), errPath = scratch_.path("client.err");
    // Errors get a file of their own so that standard output stays exactly the image or JSON the
    // caller parses. Both names are the same for every client, so clients must run one at a time.
    FileDescriptor out = FileDescriptor::forWriting(outPath), err = FileDescriptor::forWriting(errPath);
    ChildProcess::Setup setup;
    setup.descriptors = {{1, out.get()}, {2, err.get()}};
    setup.unsetEnv = foreignVariables();
    setup.setEnv = clientEnvironment();
    // A tool that needs the compositor's socket gets it back here: screenshot() in SwayServer
    // passes WAYLAND_DISPLAY, which is also in the unset list, so setEnv has to win over unsetEnv.
    for (const auto& [name, value] : env) setup.setEnv[name] = value;
    ChildProcess client(command(argv), setup);
    if (!client.started()) {
        clientFailure_ = argv[0] + ": " + client.error();
        return std::nullopt;
    }
    // Running past the time limit and ending with a non-zero status both count as failure, and the
    // client's error text goes into the message.
    if (!client.wait(kClientSeconds) || client.status() != 0) {
        clientFailure_ = argv[0] + " failed (status " + std::to_string(client.status()) + "): " + readText(errPath);
        return std::nullopt;
    }
    return readBytes(outPath);
}
