// XvfbServer: Xvfb picks its own display number and reports it through -displayfd.
#include "xvfb_server.h"

#include "monotonic_clock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

std::string startXServer(std::vector<std::string> argv, ChildSetup setup, double seconds,
                         std::unique_ptr<ChildProcess>& server, int abandonFd) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    FileDescriptor displayIn(fds[0]), displayOut(fds[1]);
    setup.descriptors[3] = displayOut.get();
    argv.insert(argv.begin() + 1, {"-displayfd", "3"});
    server = std::make_unique<ChildProcess>(argv, setup);
    displayOut.reset();  // the server holds the only write end: its end ends the wait
    std::string number;
    pollfd p[2] = {{displayIn.get(), POLLIN, 0}, {abandonFd, POLLIN, 0}};  // -1 is not watched
    const double deadline = monotonicSeconds() + seconds;
    while (server->started()) {
        const int left = static_cast<int>((deadline - monotonicSeconds()) * 1000);
        const int ready = left > 0 ? poll(p, 2, left) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || p[1].revents) break;
        char c;
        if (read(displayIn.get(), &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    return number.empty() ? "" : ":" + number;
}

XvfbServer::XvfbServer(const std::string& screen, int abandonFd) {
    if (screen.empty()) return;
    // A group of its own: a Ctrl-C on the terminal reaches the program, which can still use the
    // display while it ends in order. The server goes when the program does. Its notes on busy
    // display numbers go nowhere.
    ChildSetup setup;
    setup.ownProcessGroup = true;
    setup.parentDeathSignal = SIGTERM;
    display_ = startXServer({"Xvfb", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"}, setup, 20.0, server_,
                            abandonFd);
    if (display_.empty()) return;
    setenv("DISPLAY", display_.c_str(), 1);
}

XvfbServer::~XvfbServer() { stop(); }

bool XvfbServer::alive() { return server_ && !server_->wait(0); }

void XvfbServer::stop() {
    if (server_) server_->stop(SIGTERM, 10);
}

std::string XvfbServer::absentDisplay() {
    // Servers take the low numbers; a high one with neither socket nor lock is free.
    for (int n = 4999; n > 1000; --n) {
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0) return ":" + std::to_string(n);
    }
    return ":4999";
}

XvfbServer& XvfbServer::shared(const std::string& screen, int abandonFd) {
    static XvfbServer server(screen, abandonFd);
    return server;
}

bool XvfbServer::startForDrawing(const char* program, const std::string& screen, int abandonFd) {
    // A program drawing unseen must never wait on a message box nobody can see.
    setenv("DEMO_MSGBOX", "stderr", 0);
    // Its frames are the demo's own, never smoothed by the live demo's multisampling (DEMO_AA).
    unsetenv("DEMO_AA");
    const bool ok = shared(screen, abandonFd).ok();
    pollfd stop{abandonFd, POLLIN, 0};  // -1 is not watched
    const bool abandoned = abandonFd >= 0 && poll(&stop, 1, 0) == 1;
    if (!ok && !abandoned) std::fprintf(stderr, "%s: no private Xvfb; using DISPLAY as set\n", program);
    return ok;
}
