// MutterServer: mutter --wayland --headless with a virtual monitor, its settings in memory and
// its files in PipeWireServer's folders; the cast made by mutter_screen_cast.py over D-Bus and
// recorded by GStreamer's pipewiresrc into raw BGRx frames, of which the newest few are kept.
#include "mutter_server.h"

#include "monotonic_clock.h"

#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Given separately to the wait for the display and to the wait for the cast, so a slow start may
// take about twice this long.
constexpr double kStartSeconds = 30.0;
// Frames kept on disk: the newest is complete once it has its name (the recorder writes
// under a temporary one), the older ones are there while a reader still opens them.
constexpr int kFramesKept = 3;

}  // namespace

// A failed start does not throw: failure_ is set, ok() stays false and log() tells why, so a test
// has to ask ok() before it goes on.
MutterServer::MutterServer(int width, int height) : width_(width), height_(height) {
    if (!pipewire_.ok()) {
        failure_ = "PipeWire did not start:\n" + pipewire_.log();
        return;
    }
    start();
}

// The recorder goes first because it reads from the cast's node. The pointers are null when
// start() gave up early. pipewire_ and scratch_ are members, so they outlive this body, and mutter
// still has its bus and its folder while it stops.
MutterServer::~MutterServer() {
    recorder_.reset();
    if (cast_) cast_->stop(SIGTERM, 5);
    if (mutter_) mutter_->stop(SIGTERM, 5);
}

namespace {

// Starts a program with its standard output and its error output in one log file, which log() and
// awaitDisplay() read back. The display variables of the desktop the test was started from are
// removed, so that the program cannot join that desktop by mistake.
std::unique_ptr<ChildProcess> startLogged(const std::vector<std::string>& argv,
                                          const std::map<std::string, std::string>& env,
                                          const std::string& logPath) {
    FileDescriptor out = FileDescriptor::forWriting(logPath, true);
    ChildSetup setup;
    setup.descriptors = {{1, out.get()}, {2, out.get()}};
    setup.newSession = true;
    setup.setEnv = env;
    setup.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XAUTHORITY", "XDG_SESSION_TYPE"};
    // The list of names ends with a null pointer.
    for (const char* const* v = SoundServer::kForeignVariables; *v; ++v) setup.unsetEnv.push_back(*v);
    return std::make_unique<ChildProcess>(argv, setup);
}

}  // namespace

// Each step needs the result of the one before: the display shows that XWayland is set up, its
// cookie lets X clients in, the cast gives the node, and the recorder reads that node. A step that
// fails leaves its reason in failure_ and ends the start. The first frame is not waited for, so
// screenshot() can still be empty right after this.
void MutterServer::start() {
    std::map<std::string, std::string> env = pipewire_.clientEnvironment();
    env["DBUS_SESSION_BUS_ADDRESS"] = pipewire_.sessionBus();
    // Nothing here creates a socket at this path, so the programs find no system bus instead of
    // the machine's own.
    env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + scratch_.path("no-system-bus");
    env["GSETTINGS_BACKEND"] = "memory";  // GNOME's defaults, and no dconf database written
    // XWayland's sockets go where every X server's do; mutter makes only the sockets.
    mkdir("/tmp/.X11-unix", 01777);
    // mkdir's mode is cut by the umask (01777 under 022 becomes 01755), and an existing folder
    // keeps its old mode, so the mode is set again here.
    chmod("/tmp/.X11-unix", 01777);
    const std::string size = std::to_string(width_) + "x" + std::to_string(height_);
    mutter_ = startLogged({"mutter", "--wayland", "--headless", "--virtual-monitor", size,
                           "--wayland-display=wayland-test"},
                          env, scratch_.path("mutter.log"));
    if (!mutter_->started()) {
        failure_ = mutter_->error();
        return;
    }
    if (!awaitDisplay(kStartSeconds)) return;
    // mutter writes XWayland's cookie into its runtime folder.
    const std::string runtime = env["XDG_RUNTIME_DIR"];
    // The rest of the cookie's name is not known beforehand, so it is found by its prefix; if
    // several files match, the last in name order is taken.
    for (const std::string& name : filesIn(runtime))
        if (name.rfind(".mutter-Xwaylandauth.", 0) == 0) authority_ = runtime + "/" + name;
    if (authority_.empty()) {
        failure_ = "no XWayland cookie in " + runtime;
        return;
    }
    // This changes the environment of the whole test process and replaces an earlier value. Xlib
    // looks for the cookie when it opens a connection, so connections to this display must be
    // opened after this point.
    setenv("XAUTHORITY", authority_.c_str(), 1);

    std::string node;
    if (!startCast(&node, kStartSeconds)) return;
    mkdir(scratch_.path("frames").c_str(), 0700);
    // Fixing the format and the size makes each complete frame file exactly width x height x 4
    // bytes, 1920000 at 800 x 600. screenshot() relies on this to tell whole frames from others.
    const std::string caps = "video/x-raw,format=BGRx,width=" + std::to_string(width_) +
                             ",height=" + std::to_string(height_) + ",max-framerate=10/1";
    // The six-digit, zero-padded frame number makes the order of names the order of time, which
    // screenshot() uses to find the newest.
    recorder_ = startLogged({"gst-launch-1.0", "-q", "pipewiresrc", "path=" + node, "!", caps, "!",
                             "multifilesink", "location=" + scratch_.path("frames/%06d.bgrx"),
                             "max-files=" + std::to_string(kFramesKept)},
                            {{"XDG_RUNTIME_DIR", runtime}}, scratch_.path("recorder.log"));
    if (!recorder_->started()) failure_ = recorder_->error();
}

// Reads the whole file afresh about every 20 ms. The text is tested before the process and the
// clock, so an answer already written counts even if the process has just ended. `found` may be
// shown an empty or half-written text and must accept only a complete one.
bool MutterServer::awaitText(ChildProcess& process, const std::string& path, const std::string& what,
                             const std::function<bool(const std::string&)>& found, double seconds) {
    const double deadline = monotonicSeconds() + seconds;
    for (;;) {
        if (found(readText(path))) return true;
        if (process.wait(0)) {
            failure_ = what + ": the process ended with status " + std::to_string(process.status());
            return false;
        }
        if (monotonicSeconds() > deadline) {
            failure_ = what + ": not within " + std::to_string(static_cast<int>(seconds)) + " s";
            return false;
        }
        usleep(20000);
    }
}

bool MutterServer::awaitDisplay(double seconds) {
    const std::string announce = "Using public X11 display ";
    return awaitText(*mutter_, scratch_.path("mutter.log"), "mutter's X display", [&](const std::string& log) {
        const size_t at = log.find(announce);
        // The comma after the display proves that it was written in full: ":12," gives ":12",
        // while a log that so far ends in ":1" is read again later.
        const size_t end = at == std::string::npos ? at : log.find(',', at);
        if (end == std::string::npos) return false;
        display_ = log.substr(at + announce.size(), end - at - announce.size());
        return true;
    }, seconds);
}

// The script is looked up under DEMO_SOURCE_DIR, or under the current folder when that is not set.
// Its output and its errors go to separate files, because the output is parsed as the node's
// number and a warning mixed into it would spoil that.
bool MutterServer::startCast(std::string* node, double seconds) {
    const char* source = std::getenv("DEMO_SOURCE_DIR");
    const std::string script = std::string(source ? source : ".") + "/tests/support/mutter_screen_cast.py";
    const std::string out = scratch_.path("cast.out");
    FileDescriptor nodeOut = FileDescriptor::forWriting(out);
    FileDescriptor err = FileDescriptor::forWriting(scratch_.path("cast.log"));
    ChildSetup setup;
    setup.descriptors = {{1, nodeOut.get()}, {2, err.get()}};
    setup.newSession = true;
    setup.setEnv = {{"DBUS_SESSION_BUS_ADDRESS", pipewire_.sessionBus()}};
    cast_ = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/python3", script}, setup);
    if (!cast_->started()) {
        failure_ = cast_->error();
        return false;
    }
    // The node's number on a line of its own.
    return awaitText(*cast_, out, "the screen cast", [&](const std::string& text) {
        // Without the final newline the number may be cut short: "4" could be the start of "42\n".
        // The newline is then dropped, since the node goes straight into the recorder's arguments.
        if (text.empty() || text.back() != '\n') return false;
        *node = text.substr(0, text.size() - 1);
        return true;
    }, seconds);
}

// The pointers are tested first because a start that stopped early leaves some of them null.
bool MutterServer::ok() const {
    return failure_.empty() && mutter_ && mutter_->running() && cast_ && cast_->running() && recorder_ &&
           recorder_->running();
}

std::map<std::string, std::string> MutterServer::xEnvironment() const {
    return {{"DISPLAY", display_}, {"XAUTHORITY", authority_}};
}

// A log that was not yet created reads as empty text, so this works after a failure at any step.
std::string MutterServer::log() const {
    return failure_ + "\n--- mutter\n" + readText(scratch_.path("mutter.log")) + "--- screen cast\n" +
           readText(scratch_.path("cast.log")) + "--- recorder\n" + readText(scratch_.path("recorder.log"));
}

std::vector<uint8_t> MutterServer::screenshot(int* width, int* height) const {
    *width = *height = 0;
    const size_t pixels = static_cast<size_t>(width_) * height_;
    std::vector<std::string> names = filesIn(scratch_.path("frames"));
    // Goes from the newest name to the oldest, so that a frame which is incomplete or already
    // deleted gives way to the one before it.
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        if (name->size() < 5 || name->compare(name->size() - 5, 5, ".bgrx") != 0) continue;  // being written
        const std::vector<uint8_t> bgrx = readBytes(scratch_.path("frames/" + *name));
        if (bgrx.size() != pixels * 4) continue;  // removed meanwhile
        std::vector<uint8_t> rgb(pixels * 3);
        // Swaps blue and red and drops the fourth byte: 10,20,30,x in the file becomes 30,20,10.
        for (size_t i = 0; i < pixels; ++i) {
            rgb[i * 3] = bgrx[i * 4 + 2];
            rgb[i * 3 + 1] = bgrx[i * 4 + 1];
            rgb[i * 3 + 2] = bgrx[i * 4];
        }
        *width = width_;
        *height = height_;
        return rgb;
    }
    return {};
}
