// The programs' one monotonic clock: every deadline, wait and measured duration is read from
// it, and so is the performance counter of our Windows stand-in, which the demo's Timer reads.
// It never goes back and ignores changes of the date.
#pragma once

#include <cstdint>

// Nanoseconds since an arbitrary origin (the system's start on Linux).
int64_t monotonicNanoseconds();
// The same clock in seconds.
double monotonicSeconds();
