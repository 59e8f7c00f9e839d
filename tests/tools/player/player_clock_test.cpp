// The player's clock without music, on a clock the test moves: playing, the loop's wrap, the
// pause at the end, single frames while paused.
#include "frame_replay.h"
#include "player_clock.h"

#include <gtest/gtest.h>

namespace {

struct FakeTime {
    double seconds = 100.0;
};

}  // namespace

TEST(PlayerClock, PlaysLoopsStopsAtTheEndAndSteps) {
    FakeTime now;
    PlayerClock clock(10.0f, [&now] { return now.seconds; }, nullptr);
    now.seconds += 1.5;
    EXPECT_FLOAT_EQ(clock.frameTime(), 11.5f);

    // The loop: its end jumps back to its start.
    clock.loop = LoopRange{35.0f, 37.0f, true};
    clock.jumpTo(36.9f);
    now.seconds += 0.05;
    EXPECT_FLOAT_EQ(clock.frameTime(), 36.95f);
    now.seconds += 0.1;
    EXPECT_FLOAT_EQ(clock.frameTime(), 35.0f);
    now.seconds += 0.5;
    EXPECT_FLOAT_EQ(clock.frameTime(), 35.5f);

    // Without the loop the end pauses on the last frame; playing again starts from 0.
    clock.loop.on = false;
    clock.jumpTo(89.9f);
    now.seconds += 1.0;
    EXPECT_EQ(clock.frameTime(), lastFrameTime());
    EXPECT_FALSE(clock.playing());
    EXPECT_EQ(framesBefore(lastFrameTime()), 90L * 60 - 1);
    now.seconds += 5.0;
    EXPECT_EQ(clock.frameTime(), lastFrameTime());
    clock.setPlaying(true);
    EXPECT_EQ(clock.frameTime(), 0.0f);

    // Single frames only while paused, from the frame shown; never before 0.
    clock.jumpTo(40.0f);
    clock.step(1);
    EXPECT_EQ(clock.current(), 40.0f);
    clock.setPlaying(false);
    clock.step(1);
    EXPECT_EQ(framesBefore(clock.current()), 2401);
    clock.step(-3);
    EXPECT_EQ(framesBefore(clock.current()), 2398);
    clock.jumpTo(0.0f);
    clock.step(-1);
    EXPECT_EQ(clock.current(), 0.0f);
}
