// The player's music: the demo's music file on the audio layer, played from any time, paused,
// moved with every jump and reloaded in place when the file changes. The file is read whole
// into memory and played from there, so that whatever is later saved over it (a broken file
// written in place included) never reaches the music that plays: a file that does not play
// leaves the previous music playing, and says why.
#pragma once

#include "music_player.h"

#include <cstdint>
#include <string>
#include <vector>

// The largest music file the player reads: about an hour of music at 320 kbit/s, far beyond
// the demo's 90 seconds.
constexpr size_t maxPlayerMusicBytes = size_t(128) << 20;

class PlayerMusic {
public:
    // Opens the audio output (the demo's "BASS error" when it cannot) and the music file; when
    // the file does not play, problem() says why and the object is silent and safe to use.
    explicit PlayerMusic(const char* fileName);
    PlayerMusic(const PlayerMusic&) = delete;
    PlayerMusic& operator=(const PlayerMusic&) = delete;

    // There is a sound device (the output opened).
    bool hasOutput() const { return output_.hasOutput(); }
    // There is music to follow: a device and a stream.
    bool ok() const { return output_.hasStream(); }
    // Why the music given to the constructor does not play ("not Ogg Vorbis"); empty when it
    // does or when there is no output.
    const std::string& problem() const { return problem_; }

    // Sounds from `seconds` on. False when the music has no sound there (past its end).
    bool playFrom(double seconds);
    // Silent, standing where it was heard last.
    void pause();
    // Moves to `seconds`, playing on if it was playing. False when the music has no sound
    // there (past its end), or there is no music.
    bool moveTo(double seconds);
    // The time of the sound heard now (the audio layer's playing position); negative without a
    // stream.
    double heardSeconds() const;
    // Reads the file again and, when it plays, puts it in place of the old music at `seconds`,
    // playing if the old one was. False when it does not, with the reason in `problem` ("not
    // Ogg Vorbis", "9 channels: at most 8", "no such file"): the old music plays on.
    bool reload(const char* fileName, double seconds, std::string& problem);

private:
    bool playing_ = false;
    std::vector<uint8_t> bytes_;  // the file the stream plays from: kept until the output is gone
    // The output, closed (the stream with it, faded out) before the bytes it plays from go.
    MusicPlayer output_{nullptr};
    std::string problem_;
};
