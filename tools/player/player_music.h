// The player's music: the demo's music file on the audio layer, played from any time, paused,
// moved with every jump and reloaded in place when the file changes. The audio layer's
// messages are the demo's own ("BASS error", "BASS error, file not found?").
#pragma once

#include <cstdint>

class PlayerMusic {
public:
    // Opens the audio output and the music file; either may fail with its message, and the
    // object is then silent and safe to use.
    explicit PlayerMusic(const char* fileName);
    // Closes the audio output it opened (the stream with it).
    ~PlayerMusic();
    PlayerMusic(const PlayerMusic&) = delete;
    PlayerMusic& operator=(const PlayerMusic&) = delete;

    // There is a sound device (the output opened).
    bool hasOutput() const { return hasOutput_; }
    // There is music to follow: a device and a stream.
    bool ok() const { return stream_ != 0; }

    // Sounds from `seconds` on.
    void playFrom(double seconds);
    // Silent, standing where it was heard last.
    void pause();
    // Moves to `seconds`, playing on if it was playing.
    void moveTo(double seconds);
    // The time of the sound heard now (the audio layer's playing position); negative without a
    // stream.
    double heardSeconds() const;
    // Opens the file again and, when that works, puts it in place of the old stream at
    // `seconds`, playing if the old one was. False (after the message) when it does not: the
    // old stream plays on.
    bool reload(const char* fileName, double seconds);

private:
    bool hasOutput_ = false;
    bool playing_ = false;
    uint32_t stream_ = 0;
};
