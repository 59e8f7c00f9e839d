// XvfbServer: Xvfb picks its own display number and reports it through -displayfd.
#include "xvfb_server.h"

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

std::string readDisplayFd(int fd, double seconds) {
    std::string number;
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, static_cast<int>(seconds * 1000)) > 0) {
        char c;
        if (read(fd, &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fd);
    return number.empty() ? "" : ":" + number;
}

XvfbServer::XvfbServer(const std::string& screen) {
    if (screen.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A group of its own: a Ctrl-C on the terminal reaches the program, which can still
        // use the display while it ends in order. The server goes when the program does.
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        close(fds[0]);
        int quiet = open("/dev/null", O_WRONLY);  // its notes on busy display numbers
        dup2(quiet, 1);
        dup2(quiet, 2);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    display_ = readDisplayFd(fds[0], 20.0);
    if (display_.empty()) return;
    setenv("DISPLAY", display_.c_str(), 1);
}

XvfbServer::~XvfbServer() { stop(); }

void XvfbServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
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

XvfbServer& XvfbServer::shared() {
    static XvfbServer server;
    return server;
}
