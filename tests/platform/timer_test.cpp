// Timer on an injected performance counter: the first tick, reset keeping `previous`, the
// float grid of `start` far from the counter's origin, and a counter without a frequency;
// and on the real counter, that it advances with real time.
#include "os_test.h"
#include "timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

int64_t fakeTicks = 0;
int64_t fakeCounter() { return fakeTicks; }

class TimerTest : public ::testing::Test {
protected:
    void useCounter(int64_t ticks, int64_t frequency) {
        fakeTicks = ticks;
        os_test::setPerformanceCounter(fakeCounter, frequency);
    }
    void TearDown() override { os_test::setPerformanceCounter(nullptr, 0); }
};

TEST_F(TimerTest, FirstTickIsZeroAndLaterTicksMeasureBetweenReadings) {
    useCounter(5'000'000, 1'000'000);  // 5 s on a 1 MHz counter
    Timer timer;
    fakeTicks += 250'000;
    EXPECT_EQ(timer.tick(), 0.0);
    EXPECT_FLOAT_EQ(timer.previous, 0.25f);
    fakeTicks += 500'000;
    EXPECT_NEAR(timer.tick(), 0.5, 1e-6);
    EXPECT_FLOAT_EQ(timer.previous, 0.75f);
}

TEST_F(TimerTest, TickAfterATickThatStoredZeroIsZeroAgain) {
    useCounter(1 << 20, 1 << 20);  // a power-of-two rate converts exactly
    Timer timer;
    EXPECT_EQ(timer.tick(), 0.0);  // elapsed is exactly 0: previous stays 0
    EXPECT_EQ(timer.previous, 0.0f);
    fakeTicks += 1 << 18;
    EXPECT_EQ(timer.tick(), 0.0);
}

TEST_F(TimerTest, ResetKeepsPreviousSoTheNextTickCanBeNegative) {
    useCounter(0, 1'000'000);
    Timer timer;
    fakeTicks = 3'000'000;
    timer.tick();
    EXPECT_FLOAT_EQ(timer.previous, 3.0f);
    timer.reset();
    fakeTicks += 1'000'000;
    EXPECT_NEAR(timer.tick(), 1.0 - 3.0, 1e-6);
}

TEST_F(TimerTest, StartLiesOnTheFloatGridFarFromTheCounterOrigin) {
    // 100000.3 s: a float there has a spacing of 1/128 s.
    useCounter(100'000'300'000, 1'000'000);
    Timer timer;
    EXPECT_EQ(std::fmod(static_cast<double>(timer.start) * 128.0, 1.0), 0.0);
    EXPECT_LE(std::fabs(timer.elapsed()), 1.0 / 256.0 + 1e-3);
    fakeTicks += 1'001;  // 1.001 ms later: not a multiple of 1/128 s
    double e = timer.elapsed();
    EXPECT_NE(std::fmod(e * 128.0, 1.0), 0.0);
}

TEST_F(TimerTest, ACounterWithoutFrequencyStandsStillInsteadOfDividingByZero) {
    useCounter(12345, 0);
    Timer timer;
    fakeTicks += 1'000'000;
    EXPECT_EQ(timer.elapsed(), 0.0);
    EXPECT_FALSE(std::isnan(timer.tick()));
}

// On the real counter, readings 50 ms of sleep apart are at least that far apart (less a
// margin for the float secondsPerTick): a clock that stands still, or runs slow, fails. No
// upper bound, so a loaded machine cannot fail it.
TEST(TimerClock, RealClockAdvances) {
    Timer timer;
    EXPECT_GT(timer.frequency, 0);
    const double a = timer.elapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double b = timer.elapsed();
    EXPECT_GE(b - a, 0.049) << "from " << a << " s to " << b << " s";
}

}  // namespace
