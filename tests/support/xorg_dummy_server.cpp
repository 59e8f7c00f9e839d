// XorgDummyServer: Xorg with a written configuration, the display number read from -displayfd.
#include "xorg_dummy_server.h"

#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Modes in the order the desktop lists them; the first is the desktop's own.
const char* const kConfig = R"(Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 64000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1280x1024" 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1280x1024" "1024x768" "800x600"
        Virtual 1280 1024
    EndSubSection
EndSection
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
)";
}  // namespace

// Failures are told through ok(): a step that fails leaves pid_ at -1 or display_ empty. A failed
// fork needs no branch of its own, as the pipe then has no writer and the read loop ends at once.
XorgDummyServer::XorgDummyServer() {
    const std::string config = dir_.path("xorg.conf");
    {
        // The inner block closes the stream, so its buffer is written out before Xorg opens the
        // file.
        std::ofstream out(config);
        out << kConfig;
        if (!out) return;
    }
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string log = logPath();
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        // Descriptors from pipe() stay open across exec, so the number still holds in Xorg.
        std::string fd = std::to_string(fds[1]);
        execlp("Xorg", "Xorg", "-config", config.c_str(), "-logfile", log.c_str(), "-displayfd",
               fd.c_str(), "-nolisten", "tcp", "-noreset", "-sharevts", "-novtswitch",
               static_cast<char*>(nullptr));
        // Reached only when exec fails; _exit runs none of the destructors copied from the parent.
        _exit(127);
    }
    // Without this the parent would itself be a writer, and a server that died early would never
    // show as end of file.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The 30 seconds apply to each byte, not to the whole wait. The bytes "9", "9" and a newline
    // give ":99".
    while (poll(&p, 1, 30000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

XorgDummyServer::~XorgDummyServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting reaps the child and keeps dir_, destroyed after this body, alive until Xorg has
        // ended.
        waitpid(pid_, nullptr, 0);
    }
}

bool XorgDummyServer::screenSize(int* width, int* height) const {
    // A fresh connection: Xlib keeps the size it saw when it connected.
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) return false;
    XWindowAttributes a{};
    bool ok = XGetWindowAttributes(d, DefaultRootWindow(d), &a) != 0;
    *width = a.width;
    *height = a.height;
    XCloseDisplay(d);
    return ok;
}
