// Seconds since a start point, read from the high-resolution performance counter.
// Stored times are 32-bit floats; results come back as doubles, unrounded.
#pragma once

#include <cstdint>

class Timer {
public:
    // Reads the counter frequency and starts the clock. A frequency of 0 (no usable counter)
    // gives a clock that stands still at 0 rather than dividing by zero.
    Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // The counter read now, in seconds; keeps the raw reading in `counter`.
    double now();
    // Seconds since the last reset(). Carries a constant offset of up to half the float
    // spacing of `start` (see reset), the same for every reading.
    double elapsed();
    // Restarts the clock: `start` becomes now(), rounded to a float. `previous` is kept.
    void reset();
    // Seconds since the previous tick(); exactly 0 on the first call, and whenever the
    // previous tick stored exactly 0.
    double tick();

    int64_t counter = 0;
    int64_t frequency = 0;
    float secondsPerTick = 0.0f;
    float start = 0.0f;
    float previous = 0.0f;
};
