// PlayerMusic: the audio layer's calls for one stream at a time.
#include "player_music.h"

#include "bass_api.h"
#include "music_player.h"

PlayerMusic::PlayerMusic(const char* fileName) {
    hasOutput_ = initMusic(nullptr);
    if (hasOutput_) stream_ = openMusicStream(fileName);
}

PlayerMusic::~PlayerMusic() {
    // The output closes with the player's music: streams and all, faded out.
    if (hasOutput_) closeMusic();
}

void PlayerMusic::playFrom(double seconds) {
    if (!stream_) return;
    BASS_ChannelSetPosition(stream_, musicBytePosition(seconds));
    BASS_StreamPlay(stream_, FALSE, 0);
    playing_ = true;
}

void PlayerMusic::pause() {
    if (stream_) BASS_ChannelPause(stream_);
    playing_ = false;
}

void PlayerMusic::moveTo(double seconds) {
    if (stream_) BASS_ChannelSetPosition(stream_, musicBytePosition(seconds));
}

double PlayerMusic::heardSeconds() const {
    if (!stream_) return -1.0;
    const QWORD bytes = BASS_ChannelGetPosition(stream_);
    return bytes == QWORD(-1) ? -1.0 : musicSecondsAt(bytes);
}

bool PlayerMusic::reload(const char* fileName, double seconds) {
    if (!hasOutput_) return false;
    const uint32_t fresh = openMusicStream(fileName);
    if (!fresh) return false;
    if (stream_) BASS_StreamFree(stream_);
    stream_ = fresh;
    BASS_ChannelSetPosition(stream_, musicBytePosition(seconds));
    if (playing_) BASS_StreamPlay(stream_, FALSE, 0);
    return true;
}
