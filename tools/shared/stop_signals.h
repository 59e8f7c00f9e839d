// Ctrl-C, SIGTERM and SIGHUP (a closed terminal) turned into a request to stop that a long
// tool notices wherever it waits. The handlers only note the first signal in an atomic and make
// a pipe readable: a poll() that watches stopFd() wakes at once, from any thread, and a loop
// looks at stopSignal() between its steps.
#pragma once

// Installs the handlers (a SIGHUP that is ignored, as under nohup, stays ignored) and ignores
// SIGPIPE, so that a write to a program that has gone fails with EPIPE. Call it first in main,
// before any thread starts; signals that arrive earlier keep their default actions.
void catchStopSignals();

// The signal that asked to stop, or 0 while none has.
int stopSignal();

// Readable from the first stop signal on, and then for good; -1 before catchStopSignals.
int stopFd();

// The exit status of a tool that stopped on stopSignal(): 128 + the signal (130 for Ctrl-C,
// 143 for SIGTERM, 129 for SIGHUP), as a shell reports a program that the signal ended.
int stopStatus();

