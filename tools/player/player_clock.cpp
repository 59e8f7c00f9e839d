// PlayerClock: one scene time, moved by the keys and followed from the music or the clock.
#include "player_clock.h"

#include "frame_replay.h"
#include "player_music.h"
#include "timeline.h"

#include <algorithm>

namespace {
// Longer than any wait between two of the output's fills (46 ms) or the hold after a jump
// (one fill): music standing still that long has ended.
constexpr double kMusicStandstill = 0.25;
}  // namespace

float lastFrameTime() { return timeOfFrame(static_cast<long>(timelineSeconds) * replayFramesPerSecond - 1); }

PlayerClock::PlayerClock(float start, std::function<double()> seconds, PlayerMusic* music)
    : seconds_(std::move(seconds)), music_(music) {
    jumpTo(start);
    // Playing even without a stream, so that music reloaded later plays at once.
    if (music_) musicSounds_ = music_->playFrom(current_);
}

PlayerMusic* PlayerClock::music() const { return music_ && music_->ok() ? music_ : nullptr; }

float PlayerClock::frameTime() {
    if (!playing_) return current_;
    const double now = seconds_();
    const double heard = music() && musicSounds_ ? music()->heardSeconds() : -1.0;
    if (heard >= 0.0 && heard != lastHeard_) {
        musicMoved_ = musicMoved_ || lastHeard_ >= 0.0;
        lastHeard_ = heard;
        heardSince_ = now;
    }
    float t;
    if (heard < 0.0)
        t = anchorTime_ + static_cast<float>(now - anchorSeconds_);
    else if (!musicMoved_)  // the output has not started yet: the picture waits for it
        t = anchorTime_ + static_cast<float>(std::max(0.0, now - anchorSeconds_ - kMusicStartWait));
    else if (now - heardSince_ <= kMusicStandstill)
        t = static_cast<float>(heard);
    else  // the music has ended (or stalls): the clock goes on from where it stands
        t = static_cast<float>(heard + (now - heardSince_));
    // A music that stalled and then goes on is behind the clock that stood in for it: the
    // picture waits for it rather than going back.
    t = std::max(t, current_);
    if (loop.on && loop.end > loop.start && t >= loop.end) {
        jumpTo(loop.start);
        return current_;
    }
    if (t >= lastFrameTime() && !loop.on) {
        jumpTo(lastFrameTime());
        setPlaying(false);
        return current_;
    }
    current_ = std::max(t, 0.0f);
    return current_;
}

void PlayerClock::setPlaying(bool play) {
    if (play == playing_) return;
    playing_ = play;
    if (play) {
        // From the end, playing starts the timeline again.
        jumpTo(current_ >= lastFrameTime() && !loop.on ? 0.0f : current_);
        if (music_) musicSounds_ = music_->playFrom(current_);
    } else if (music_) {
        music_->pause();
    }
}

void PlayerClock::jumpTo(float t) {
    current_ = std::clamp(t, 0.0f, lastFrameTime());
    anchorTime_ = current_;
    anchorSeconds_ = seconds_();
    lastHeard_ = -1.0;
    heardSince_ = anchorSeconds_;
    musicMoved_ = false;
    musicSounds_ = music() && music()->moveTo(current_);
}

void PlayerClock::step(int frames) {
    if (playing_) return;
    jumpTo(timeOfFrame(std::max(0L, framesBefore(current_) + frames)));
}
