// The one home of the signals that stop a program on Linux: every program of the tree (the
// demo, its tools, their helpers) installs its handlers here and nowhere else, and registers
// what must be cleaned up when it is stopped. (The Windows build keeps the system's own console
// and window behaviour and does not use this module.)
//
// The stopping signals are SIGINT (Ctrl-C), SIGTERM (kill, a shutdown) and SIGHUP (the
// program's terminal closed). One that is ignored when the handlers are installed (SIGHUP under
// nohup) stays ignored. The first one to arrive is noted for good (stopSignal()), and stopFd()
// becomes readable. What happens then depends on whether the program watches for a stop:
//
// - A program that watches (watchStopFlag()) ends itself, through its normal shutdown. The
//   demo's window layer watches from the program's first look at its message queue: a stop
//   becomes WM_CLOSE on every window, so the demo ends as on Escape, with status 0, the
//   display given back its mode and the display-mode watcher told. demo-capture watches from
//   its start: it stops its encoder and its Xvfb, removes its temporary file and ends with
//   stopStatus().
// - Any other program (ebr-tool, demo-frames, make_icon, the demo before its first look at the
//   queue) ends at once: the handler runs every registered cleanup (temporary output files are
//   removed), then the signal's own default action ends the process, so that a shell reports
//   128 + the signal. Its child processes go with it: an Xvfb by its parent-death signal, and
//   the display-mode watcher puts the desktop's mode back.
//
// Registered cleanups also run at exit (a return from main, std::exit, an exit that a library
// forces, such as Xlib's when the display is lost), each at most once.
//
// SIGPIPE is not a stop: it keeps its default action (a program writing to a reader that has
// gone ends by it, as the demo does), except in a program that writes into its children's
// pipes and asks for ignoreBrokenPipe(). SIGQUIT, SIGKILL and the rest keep their default
// actions; crashes (SIGSEGV, SIGABRT, ...) are not stops: the window layer catches those only
// to give the display back before the process ends by them.
#pragma once

// Installs the handlers; later calls do nothing. Call it before any thread starts (a signal
// is then handled on whichever thread it lands). Registering a cleanup and watchStopFlag()
// call it too.
void catchStopSignals();

// The program ends itself on a stop: from now on (for good) a stop signal only sets
// stopSignal() and makes stopFd() readable; the registered cleanups run as the program ends.
void watchStopFlag();

// The signal that asked to stop, or 0 while none has.
int stopSignal();

// Readable from the first stop signal on, and then for good (never drained): a poll() that
// watches it wakes at once, from any thread. -1 before catchStopSignals.
int stopFd();

// The exit status of a program that stopped on stopSignal(): 128 + the signal (130 for
// Ctrl-C, 143 for SIGTERM, 129 for SIGHUP), as a shell reports a program that the signal ended.
int stopStatus();

// A cleanup that a stop which ends the program at once runs from the signal handler, so it
// may call only async-signal-safe functions (unlink, close, kill). `what` is its argument.
using StopCleanup = void (*)(const void* what);

// Registers `run(what)` until removeStopCleanup; it runs at most once, on a stop that ends the
// program at once or at exit. `what` must stay valid while registered. Returns the slot to
// remove it by, or -1 when all slots are taken (nothing is then registered).
int addStopCleanup(StopCleanup run, const void* what);

// Unregisters a cleanup (a slot of -1 is ignored). Should a stop be running it on another
// thread at that moment, this waits for the stop to end the process.
void removeStopCleanup(int slot);

// Writes into a pipe whose reader has gone fail with EPIPE instead of ending the program; for
// a program that feeds child processes through pipes (demo-capture's encoder).
void ignoreBrokenPipe();

// For a helper process forked to outlive the program (the display-mode watcher): every
// handler inherited from the program goes back to its default action, and the signals that
// a terminal or a stop of the program sends (SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, job
// control) are ignored, so that whatever ends the program cannot end the helper first. SIGTERM
// and SIGKILL still end it.
void ignoreTerminalSignals();
