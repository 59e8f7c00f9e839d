// The programs' one monotonic clock: every deadline, wait and measured duration outside the
// demo's frame Timer is read from it. It never goes back and ignores changes of the date.
#pragma once

#include <cstdint>

// Nanoseconds since an arbitrary origin (the system's start on Linux).
int64_t monotonicNanoseconds();
// The same clock in seconds.
double monotonicSeconds();
