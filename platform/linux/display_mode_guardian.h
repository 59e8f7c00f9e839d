// A watcher process that gives an X display its desktop mode back when the program that
// switched the mode ends without doing so itself (killed by any signal, crashed past its
// handlers, ended by the kernel).
//
// Construct it before switching the mode: it reads the display's current XRandR set-up (the
// mode to return to) and forks a small process that waits on a socket pair. The program does no
// per-frame work for it. When the program ends in any way, the socket closes; the watcher then
// connects to the display once, and only where an output still shows a mode of the size the
// program asked for, puts back the saved mode and screen size, then exits. An output that
// someone else switched meanwhile (the user, another program) is left alone. Destroying the
// object (the program restored the mode itself) tells the watcher to exit at once.
//
// The watcher holds no X connection while it waits, and it ignores terminal signals (it is in
// its own session), so Ctrl+\ or a closed terminal that ends the program cannot end it first.
#pragma once

#include <string>
#include <sys/types.h>

class DisplayModeGuardian {
public:
    // `display` is an X display name (empty: $DISPLAY); `width` × `height` is the mode the
    // program is about to set. Without XRandR on the display no watcher is started (active()
    // is false) and nothing else changes.
    DisplayModeGuardian(const std::string& display, int width, int height);
    // Tells the watcher that the mode is restored, and waits for it to exit.
    ~DisplayModeGuardian();
    DisplayModeGuardian(const DisplayModeGuardian&) = delete;
    DisplayModeGuardian& operator=(const DisplayModeGuardian&) = delete;

    bool active() const { return pid_ > 0; }
    pid_t watcherPid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int socket_ = -1;  // the program's end of the pair; its closing is the program's end
};
