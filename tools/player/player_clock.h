// The player's scene time: playing or paused, jumps, single frames, the loop and the end of
// the timeline. While the music plays, the time is where the music is heard, so picture and
// sound cannot drift apart; without music it runs on the clock it is given.
#pragma once

#include <functional>

class PlayerMusic;

// The stretch of scene time that repeats while `on` (from start up to, not including, end).
struct LoopRange {
    float start = 0.0f;
    float end = 0.0f;
    bool on = false;
};

// The time of the timeline's last frame at 60 frames a second: the player stops there.
float lastFrameTime();

class PlayerClock {
public:
    // Playing from `start` (clamped to the timeline). `seconds` reads a monotonic clock;
    // `music`, when not null and ok(), is followed and moved along.
    PlayerClock(float start, std::function<double()> seconds, PlayerMusic* music);

    // The time of the frame to draw now. While playing: the music's heard position, or the
    // clock's time since the last jump (without music, or on from where the music stood still
    // for a quarter of a second: its end); on reaching the loop's end it jumps to the loop's
    // start; on reaching the timeline's end without a loop it pauses on the last frame.
    float frameTime();
    // The time frameTime() last gave (or a jump set).
    float current() const { return current_; }

    bool playing() const { return playing_; }
    void setPlaying(bool play);
    // Moves to t, clamped to 0 … lastFrameTime(); the music follows.
    void jumpTo(float t);
    // While paused: `frames` frames of 1/60 s on (back when negative), from the frame shown.
    void step(int frames);

    LoopRange loop;

private:
    std::function<double()> seconds_;
    PlayerMusic* music_;
    bool playing_ = true;
    float current_ = 0.0f;
    float anchorTime_ = 0.0f;  // the scene time at the last jump or start
    double anchorSeconds_ = 0.0;  // the clock's reading then
    double lastHeard_ = -1.0;     // the music's position at the last look
    double heardSince_ = 0.0;     // the clock's reading when it last moved
};
