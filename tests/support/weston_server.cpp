// WestonServer: weston with --no-config (no user's weston.ini) and no idle timeout. XWayland's
// display number is weston's choice (the first without a lock file); weston's log names it.
#include "weston_server.h"

#include "monotonic_clock.h"

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Whether a Wayland compositor listens on the socket at `path`.
bool listening(const std::string& path) {
    sockaddr_un address{};
    // The path must leave room for a closing zero byte. copy() writes none; it comes from the
    // zero-initialised address.
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    FileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // A socket file alone is not enough: connect succeeds only when a process is listening behind
    // it.
    return fd.ok() && connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

constexpr double kStartSeconds = 20.0;

}  // namespace

// The empty parent display selects the headless back end in start().
WestonServer::WestonServer(int width, int height) { start(width, height, ""); }

WestonServer::WestonServer(int width, int height, const std::string& parentDisplay) {
    start(width, height, parentDisplay);
}

// Every failure returns with failure_ set and ready_ still false, so the constructors finish
// normally and the caller has to check ok().
void WestonServer::start(int width, int height, const std::string& parentDisplay) {
    runtime_ = scratch_.path("runtime");
    mkdir(runtime_.c_str(), 0700);
    const bool nested = !parentDisplay.empty();
    // The socket name is the same for every instance; they do not collide because each has its own
    // runtime folder.
    std::vector<std::string> argv{"weston", "--no-config", "--idle-time=0",
                                  "--socket=" + socket_, "--width=" + std::to_string(width),
                                  "--height=" + std::to_string(height), "--log=" + scratch_.path("weston.log")};
    if (nested) {
        argv.insert(argv.end(), {"--backend=x11-backend.so", "--use-pixman"});
    } else {
        // XWayland's sockets go where every X server's do; weston makes only the socket.
        mkdir("/tmp/.X11-unix", 01777);
        // mkdir's mode is subject to the umask, so it is set again in full.
        chmod("/tmp/.X11-unix", 01777);
        argv.insert(argv.end(), {"--backend=headless-backend.so", "--xwayland"});
    }
    FileDescriptor out = FileDescriptor::forWriting(scratch_.path("weston.out"));
    ChildSetup setup;
    setup.descriptors = {{1, out.get()}, {2, out.get()}};
    setup.newSession = true;
    setup.unsetEnv = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY"};
    setup.setEnv = {{"XDG_RUNTIME_DIR", runtime_}};
    // Only the nested back end needs an X server to draw on. Headless weston gets no DISPLAY at
    // all, so it cannot pick up the test's.
    if (nested) setup.setEnv["DISPLAY"] = parentDisplay;
    server_ = std::make_unique<ChildProcess>(argv, setup);
    if (!server_->started()) {
        failure_ = server_->error();
        return;
    }

    const std::string announce = "xserver listening on display ";
    const double deadline = monotonicSeconds() + kStartSeconds;
    while (!ready_) {
        // Looking for an ended process first reports its status at once instead of waiting for the
        // deadline.
        if (server_->wait(0)) {
            failure_ = "weston ended with status " + std::to_string(server_->status());
            return;
        }
        if (nested) {
            ready_ = listening(runtime_ + "/" + socket_);
        } else {
            const std::string log = readText(scratch_.path("weston.log"));
            const size_t at = log.find(announce);
            // The log may be read while weston is writing it, so the display counts only once its
            // line has ended; otherwise ":12" could be read as ":1". With no announcement yet, end
            // is npos as well.
            const size_t end = at == std::string::npos ? at : log.find('\n', at);
            if (end != std::string::npos) {
                // For "xserver listening on display :1" at offset 0, the announcement takes 29
                // characters and the newline is at 31, which leaves the two characters ":1".
                display_ = log.substr(at + announce.size(), end - at - announce.size());
                ready_ = true;
            }
        }
        // The deadline is tested after the readiness check, so a weston that became ready in the
        // last round still counts.
        if (!ready_ && monotonicSeconds() > deadline) {
            failure_ = "weston was not ready within " + std::to_string(kStartSeconds) + " s";
            return;
        }
        if (!ready_) usleep(20000);
    }
}

WestonServer::~WestonServer() {
    // This runs before the members are destroyed, so weston is told to stop while its scratch
    // folder still exists.
    if (server_) server_->stop(SIGTERM, 5);
}

std::map<std::string, std::string> WestonServer::waylandEnvironment() const {
    // The socket is a bare name that clients look up in XDG_RUNTIME_DIR, so the two variables are
    // needed together.
    return {{"XDG_RUNTIME_DIR", runtime_}, {"WAYLAND_DISPLAY", socket_}};
}

std::string WestonServer::log() const {
    // weston.out holds what the process printed, weston.log what it wrote through its --log
    // option; an early failure may show in only one of them.
    return failure_ + "\n" + readText(scratch_.path("weston.out")) + readText(scratch_.path("weston.log"));
}
