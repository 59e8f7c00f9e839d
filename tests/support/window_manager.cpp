// WindowManager: the program started in a session of its own; readiness read with Xlib from the
// root window's EWMH properties, which a window manager sets once it has taken the screen.
#include "window_manager.h"

#include "monotonic_clock.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double kStartSeconds = 20.0;

// The window named by the root may vanish before it is asked about, and Xlib's default handler
// would end the whole test program on that BadWindow error.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Whether the root's _NET_SUPPORTING_WM_CHECK names a window that names itself in turn.
bool managed(Display* d) {
    // False creates the atom when no program has used it yet, so the check also works before the
    // window manager starts.
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    auto windowProperty = [&](Window w, Window* value) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // A missing property still returns Success, with type None and no items, hence the further
        // conditions.
        const bool got = XGetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                                            &after, &data) == Success &&
                         type == XA_WINDOW && count == 1 && data;
        // Xlib hands over 32-bit properties as an array of C longs, the size of a Window, even
        // where a long has 64 bits.
        if (got) *value = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return got;
    };
    Window child = None, self = None;
    // A window manager that died can leave its property on the root, so the named window must also
    // exist and name itself. The second read happens only once child is set.
    return windowProperty(DefaultRootWindow(d), &child) && windowProperty(child, &self) && self == child;
}

}  // namespace

WindowManager::WindowManager(const std::string& program, const std::string& display) {
    const std::string home = scratch_.path("home");
    for (const std::string& dir : {home, scratch_.path("config"), scratch_.path("cache")}) mkdir(dir.c_str(), 0700);
    const std::map<std::string, std::string> folders{{"HOME", home},
                                                     {"XDG_CONFIG_HOME", scratch_.path("config")},
                                                     {"XDG_CACHE_HOME", scratch_.path("cache")}};
    // The bus comes first because the window manager needs its address in its environment. On
    // failure process_ stays null and ok() is false.
    bus_ = std::make_unique<SessionBus>(folders);
    if (!bus_->ok()) {
        failure_ = bus_->log();
        return;
    }
    FileDescriptor out = FileDescriptor::forWriting(scratch_.path("wm.log"));
    ChildSetup setup;
    setup.descriptors = {{1, out.get()}, {2, out.get()}};
    setup.newSession = true;
    // These would tie the program to the caller's session manager, Wayland desktop or
    // configuration folders.
    setup.unsetEnv = {"SESSION_MANAGER", "WAYLAND_DISPLAY", "XDG_CONFIG_DIRS"};
    setup.setEnv = folders;
    setup.setEnv["DISPLAY"] = display;
    setup.setEnv["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    std::vector<std::string> argv{program};
    if (program == "openbox") argv.push_back("--sm-disable");
    process_ = std::make_unique<ChildProcess>(argv, setup);
    if (!process_->started()) {
        failure_ = process_->error();
        return;
    }
    // The X server must already be running: there is one attempt and no retry.
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        failure_ = "cannot open " + display;
        return;
    }
    // The handler belongs to the whole process and not to this connection, so the previous one is
    // put back below. That is why the loop leaves by break and not by return.
    XErrorHandler previous = XSetErrorHandler(ignoreErrors);
    const double deadline = monotonicSeconds() + kStartSeconds;
    // The assignment is intended: ready_ keeps the last answer, so it stays false after either
    // break.
    while (!(ready_ = managed(d))) {
        if (process_->wait(0)) {
            failure_ = program + " ended with status " + std::to_string(process_->status());
            break;
        }
        if (monotonicSeconds() > deadline) {
            failure_ = program + " did not take the screen within " + std::to_string(static_cast<int>(kStartSeconds)) + " s";
            break;
        }
        usleep(20000);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(d);
}

WindowManager::~WindowManager() {
    // The process is stopped here, before the members are destroyed, so its session bus is still
    // there while it shuts down. process_ is null when the bus did not start.
    if (process_) process_->stop(SIGTERM, 5);
}

std::string WindowManager::log() const { return failure_ + "\n" + readText(scratch_.path("wm.log")); }
