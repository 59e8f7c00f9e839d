// The monotonic clock on POSIX: CLOCK_MONOTONIC.
#include "monotonic_clock.h"

#include <time.h>

int64_t monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Widened before multiplying, since 3 s is already 3000000000 ns, too many for a signed 32-bit
    // time_t.
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double monotonicSeconds() { return static_cast<double>(monotonicNanoseconds()) / 1e9; }
