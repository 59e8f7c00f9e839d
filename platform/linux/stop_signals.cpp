// The stop handlers, the flag and pipe they set, and the table of cleanups they run.
#include "stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <initializer_list>
#include <sched.h>
#include <unistd.h>

namespace {

// Lock-free atomics are safe to touch from a signal handler; plain variables shared with the
// program's threads are not.
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag must be usable in a handler");
static_assert(std::atomic<bool>::is_always_lock_free, "the watch flag must be usable in a handler");

std::atomic<int> requested{0};
std::atomic<bool> watched{false};
std::atomic<bool> caught{false};
int pipeFds[2] = {-1, -1};
pid_t owner = 0;  // the process that installed the handlers

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// A slot's life: Free -> Filling (its owner writes it) -> Registered -> Free on removal, or
// -> Running (a stop or the exit runs it) -> Free. Fixed storage: the handler may read it.
enum SlotState : int { Free, Filling, Registered, Running };
struct Slot {
    std::atomic<int> state{Free};
    StopCleanup run = nullptr;
    const void* what = nullptr;
};
constexpr int kSlots = 16;
Slot slots[kSlots];

// Each registered cleanup once; a slot that another thread is running or filling is left to it.
void runCleanups() {
    for (Slot& slot : slots) {
        int expected = Registered;
        if (!slot.state.compare_exchange_strong(expected, Running)) continue;
        slot.run(slot.what);
        slot.state.store(Free);
    }
}

// The signal's default action, for good: it ends the process as the handler returns, the
// signal being blocked while its handler runs.
void endBy(int sig) {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(sig, &plain, nullptr);
    raise(sig);
}

void onStopSignal(int sig) {
    const int saved = errno;
    // A child forked a moment ago, before it set its own handlers, is not the program: it
    // neither runs the program's cleanups nor wakes the program's pipe.
    if (getpid() != owner) {
        endBy(sig);
        errno = saved;
        return;
    }
    int none = 0;
    requested.compare_exchange_strong(none, sig);
    // Non-blocking: a second signal finds the pipe already readable, and nothing is lost.
    const char byte = 1;
    ssize_t written = write(pipeFds[1], &byte, 1);
    (void)written;
    if (!watched.load()) {
        runCleanups();
        endBy(sig);
    }
    errno = saved;
}

}  // namespace

void catchStopSignals() {
    if (caught.exchange(true)) return;
    owner = getpid();
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) pipeFds[0] = pipeFds[1] = -1;
    std::atexit(runCleanups);
    // No SA_RESTART: a system call that a stop interrupts returns EINTR, and its caller looks.
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kStopSignals) sigaddset(&action.sa_mask, sig);
    for (int sig : kStopSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &action, nullptr);
    }
}

void watchStopFlag() {
    watched.store(true);
    catchStopSignals();
}

int stopSignal() { return requested.load(); }

int stopFd() { return pipeFds[0]; }

int stopStatus() { return 128 + stopSignal(); }

int addStopCleanup(StopCleanup run, const void* what) {
    catchStopSignals();
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (!slots[i].state.compare_exchange_strong(expected, Filling)) continue;
        slots[i].run = run;
        slots[i].what = what;
        slots[i].state.store(Registered);
        return i;
    }
    return -1;
}

void removeStopCleanup(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    for (;;) {
        int expected = Registered;
        if (slots[slot].state.compare_exchange_strong(expected, Free) || expected != Running) return;
        sched_yield();  // another thread's stop is running it, and then ends the process
    }
}

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

void ignoreTerminalSignals() {
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &plain, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGTSTP, SIGTTIN, SIGTTOU})
        sigaction(sig, &ignore, nullptr);
}
