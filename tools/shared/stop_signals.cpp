// The stop request: an atomic for the loops, a never-drained pipe for poll().
#include "stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace {

// A lock-free atomic is safe to touch from a signal handler; a plain variable shared with the
// tool's threads is not.
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag must be usable in a handler");
int pipeFds[2] = {-1, -1};

void onStopSignal(int sig) {
    int none = 0;
    requested.compare_exchange_strong(none, sig);
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: a second signal finds the pipe already readable, and nothing is lost.
    ssize_t written = write(pipeFds[1], &byte, 1);
    (void)written;
    errno = saved;
}

}  // namespace

void catchStopSignals() {
    if (pipeFds[0] < 0 && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) pipeFds[0] = pipeFds[1] = -1;
    // No SA_RESTART: a system call that a stop interrupts returns EINTR, and its caller looks.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sig == SIGHUP && sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

int stopSignal() { return requested.load(); }

int stopFd() { return pipeFds[0]; }

int stopStatus() { return 128 + stopSignal(); }
