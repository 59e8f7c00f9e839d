// The player's scene time: playing or paused, jumps, single frames, the loop and the end of
// the timeline. While the music plays, the time is where the music is heard, so picture and
// sound cannot drift apart; without music it runs on the clock it is given. While playing, the
// time never goes back except by a jump (the loop's wrap included): after a start or a jump
// the picture waits for the music to move, however long its output takes to start.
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
    // `music`, when not null, is followed and moved along whenever it has a stream (ok()).
    PlayerClock(float start, std::function<double()> seconds, PlayerMusic* music);

    // The time of the frame to draw now. While playing: the music's heard position, or the
    // clock's time since the last jump (without music, past the music's end, or on from where
    // the music stood still for a quarter of a second once it had moved: its end). Until the
    // music moves after a start or a jump, the time stays where it was put, for up to
    // kMusicStartWait seconds of the clock. Never less than the time given before, unless a
    // jump came in between. On reaching the loop's end it jumps to the loop's start; on
    // reaching the timeline's end without a loop it pauses on the last frame.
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

    // How long the picture waits for the music's output to start before it goes on without:
    // far longer than any start seen on a loaded machine (under two seconds).
    static constexpr double kMusicStartWait = 5.0;

private:
    // The music, when it has a stream.
    PlayerMusic* music() const;

    std::function<double()> seconds_;
    PlayerMusic* music_;
    bool playing_ = true;
    float current_ = 0.0f;
    float anchorTime_ = 0.0f;  // the scene time at the last jump or start
    double anchorSeconds_ = 0.0;  // the clock's reading then
    double lastHeard_ = -1.0;     // the music's position at the last look
    double heardSince_ = 0.0;     // the clock's reading when it last moved
    bool musicSounds_ = false;    // the music has sound at the last jump's time
    bool musicMoved_ = false;     // the music has moved since the last jump
};
