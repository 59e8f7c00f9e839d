// DisplayModeGuardian: the desktop's XRandR set-up is read before the fork, so the watcher needs
// the X server only once, when the program is gone and the mode may have to go back.
#include "display_mode_guardian.h"

#include "stop_signals.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The one byte the program sends when it has restored the mode itself.
constexpr char kRestored = 'R';

struct CrtcSetup {
    RRCrtc crtc = 0;
    RRMode mode = None;
    int x = 0, y = 0;
    Rotation rotation = RR_Rotate_0;
    std::vector<RROutput> outputs;
};

// What the display showed before the program switched it.
struct Desktop {
    int width = 0, height = 0, mmWidth = 0, mmHeight = 0;
    std::vector<CrtcSetup> crtcs;
};

int ignoreXErrors(Display*, XErrorEvent*) { return 0; }

// The server went away under the watcher: nothing is left to restore. Xlib would call exit()
// after the handler, which would run the program's exit handlers in this copy of it.
int serverGone(Display*) { _exit(0); }

Display* openDisplay(const std::string& name) {
    return XOpenDisplay(name.empty() ? nullptr : name.c_str());
}

bool hasRandr12(Display* d) {
    int event = 0, error = 0, major = 0, minor = 0;
    return XRRQueryExtension(d, &event, &error) && XRRQueryVersion(d, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 2));
}

// The screen size and every lit CRTC; false without XRandR 1.2 or without a lit CRTC.
bool readDesktop(Display* d, Desktop* desktop) {
    if (!hasRandr12(d)) return false;
    int screen = DefaultScreen(d);
    desktop->width = DisplayWidth(d, screen);
    desktop->height = DisplayHeight(d, screen);
    desktop->mmWidth = DisplayWidthMM(d, screen);
    desktop->mmHeight = DisplayHeightMM(d, screen);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, RootWindow(d, screen));
    if (!res) return false;
    for (int i = 0; i < res->ncrtc; ++i) {
        XRRCrtcInfo* info = XRRGetCrtcInfo(d, res, res->crtcs[i]);
        if (!info) continue;
        if (info->mode != None) {
            CrtcSetup c;
            c.crtc = res->crtcs[i];
            c.mode = info->mode;
            c.x = info->x;
            c.y = info->y;
            c.rotation = info->rotation;
            c.outputs.assign(info->outputs, info->outputs + info->noutput);
            desktop->crtcs.push_back(c);
        }
        XRRFreeCrtcInfo(info);
    }
    XRRFreeScreenResources(res);
    return !desktop->crtcs.empty();
}

// Puts back the saved set-up on every CRTC that now shows a mode of the program's size; a
// CRTC as it was, or switched to any other size by someone else, stays as it is. The server
// is grabbed so that nobody changes the set-up between the look and the change.
void restoreDesktop(const std::string& name, const Desktop& desktop, int width, int height) {
    Display* d = openDisplay(name);
    if (!d) return;  // the server is gone: nothing to restore
    XSetErrorHandler(ignoreXErrors);
    XSetIOErrorHandler(serverGone);
    int screen = DefaultScreen(d);
    Window root = RootWindow(d, screen);
    XGrabServer(d);
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(d, root);
    std::vector<const CrtcSetup*> back;
    for (const CrtcSetup& c : desktop.crtcs) {
        if (!res) break;
        XRRCrtcInfo* now = XRRGetCrtcInfo(d, res, c.crtc);
        if (!now) continue;
        bool unchanged = now->mode == c.mode && now->x == c.x && now->y == c.y;
        bool programs = now->mode != None && static_cast<int>(now->width) == width &&
                        static_cast<int>(now->height) == height;
        XRRFreeCrtcInfo(now);
        if (!unchanged && programs) back.push_back(&c);
    }
    if (!back.empty()) {
        // As the switch was made: off, screen size, on; a CRTC must fit the screen.
        for (const CrtcSetup* c : back)
            XRRSetCrtcConfig(d, res, c->crtc, CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
        if (DisplayWidth(d, screen) != desktop.width || DisplayHeight(d, screen) != desktop.height)
            XRRSetScreenSize(d, root, desktop.width, desktop.height, desktop.mmWidth,
                             desktop.mmHeight);
        for (const CrtcSetup* c : back) {
            std::vector<RROutput> outputs = c->outputs;
            XRRSetCrtcConfig(d, res, c->crtc, CurrentTime, c->x, c->y, c->mode, c->rotation,
                             outputs.data(), static_cast<int>(outputs.size()));
        }
    }
    XUngrabServer(d);
    XSync(d, False);
    if (res) XRRFreeScreenResources(res);
    XCloseDisplay(d);
}

void wakeUp(int) {}

// The watcher's whole life, in the forked child. Until the program is gone it uses only
// system calls, so whatever the program's other threads held at the fork does not matter.
[[noreturn]] void watch(int fd, pid_t program, const std::string& name, const Desktop& desktop,
                        int width, int height) {
    setsid();  // out of the terminal's process group: Ctrl+C, Ctrl+\ and hang-ups miss it
    prctl(PR_SET_NAME, "mode-guardian");  // what ps and top show
    ignoreTerminalSignals();  // the program's handlers and its stops are not the watcher's
    // The program's death also interrupts the wait below at once, should anyone else hold
    // a copy of the program's end.
    struct sigaction wake {};
    wake.sa_handler = wakeUp;
    sigaction(SIGUSR2, &wake, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGUSR2);

    // Keep only the socket: no copy of the program's X connection, sound device or files may
    // outlive it here.
    if (fd != 3) {
        dup2(fd, 3);
        fd = 3;
    }
    close_range(4, ~0U, 0);
    int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        if (null > 3) close(null);
    }

    for (;;) {
        if (getppid() != program) break;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, 1000);
        if (r < 0 && errno != EINTR) break;
        if (r <= 0) continue;
        char c = 0;
        ssize_t n = read(fd, &c, 1);
        if (n == 1 && c == kRestored) _exit(0);
        if (n == 0 || (n < 0 && errno != EINTR)) break;  // the program is gone
    }
    // A server that does not answer cannot keep the watcher: SIGALRM's default action ends it.
    alarm(5);
    restoreDesktop(name, desktop, width, height);
    _exit(0);
}

}  // namespace

DisplayModeGuardian::DisplayModeGuardian(const std::string& display, int width, int height) {
    Desktop desktop;
    Display* d = openDisplay(display);
    if (!d) return;
    bool known = readDesktop(d, &desktop);
    XCloseDisplay(d);
    if (!known) return;

    // A socket pair rather than a pipe, so that telling a watcher that is already gone
    // cannot raise SIGPIPE in the program.
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    pid_t program = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[1]);
        watch(fds[0], program, display, desktop, width, height);
    }
    close(fds[0]);
    if (pid < 0) {
        close(fds[1]);
        return;
    }
    pid_ = pid;
    socket_ = fds[1];
}

DisplayModeGuardian::~DisplayModeGuardian() {
    if (pid_ <= 0) return;
    ssize_t sent;
    do {
        sent = send(socket_, &kRestored, 1, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    close(socket_);
    // The watcher exits as soon as it reads the byte; should it not within a second, it is
    // stopped rather than waited for.
    for (int i = 0; i < 1000; ++i) {
        pid_t r = waitpid(pid_, nullptr, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) return;
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}
