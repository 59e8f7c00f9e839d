// Timer on QueryPerformanceCounter; arithmetic in double precision, stored values as floats.
#include "timer.h"

#include "os_api.h"

Timer::Timer() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    frequency = f.QuadPart;
    secondsPerTick = frequency > 0 ? static_cast<float>(1.0 / static_cast<double>(frequency)) : 0.0f;
    // Must come after secondsPerTick is set, because reset() takes its start point through now().
    reset();
    previous = 0.0f;
}

double Timer::now() {
    LARGE_INTEGER c{};
    QueryPerformanceCounter(&c);
    counter = c.QuadPart;
    // At a frequency of 10,000,000, a counter of 25,000,000 gives about 2.5 seconds.
    return static_cast<double>(counter) * static_cast<double>(secondsPerTick);
}

double Timer::elapsed() { return now() - static_cast<double>(start); }

void Timer::reset() { start = static_cast<float>(now()); }

double Timer::tick() {
    double result = 0.0;
    // Both values count from `start`, so 2.5 now against 2.0 stored gives 0.5; a stored 0 stands
    // for no tick yet.
    if (previous != 0.0f) result = elapsed() - static_cast<double>(previous);
    previous = static_cast<float>(elapsed());
    return result;
}
