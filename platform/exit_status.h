// The exit statuses of every program the project builds: the installed launcher, the makers'
// tools and the generators the build runs, the same numbers as in each man page's EXIT STATUS.
// A program ended by a signal returns 128 + the signal (stopStatus() in stop_signals.h).
#pragma once

constexpr int kSuccess = 0;
constexpr int kFailure = 1;
// A bad command line: one line on stderr saying what is wrong.
constexpr int kUsage = 2;
// ebr-tool info's file that is read but has faults the demo repairs; demo-check's folder with
// warnings.
constexpr int kFaultyFile = 3;
// Ctrl-C: 128 + SIGINT (143 for SIGTERM, 129 for SIGHUP).
constexpr int kInterrupted = 130;
