// PlayerMusic: the audio layer's calls for one stream at a time, each stream playing from its
// own copy of the file in memory.
#include "player_music.h"

#include "bass_api.h"
#include "file_problem.h"
#include "music_decoder.h"
#include "music_player.h"
#include "regular_file.h"

#include <cstdio>

namespace {

// The whole of a music file of at most maxPlayerMusicBytes into `bytes`; false with the reason.
bool readMusicFile(const char* fileName, std::vector<uint8_t>& bytes, std::string& problem) {
    std::FILE* file = openRegularFile(fileName);
    if (!file) {
        problem = fileProblem(fileName);
        if (problem.empty()) problem = "cannot be opened";
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t got = 0;
    while (bytes.size() <= maxPlayerMusicBytes && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (bytes.size() > maxPlayerMusicBytes) {
        problem = "larger than " + std::to_string(maxPlayerMusicBytes >> 20) + " MB";
        return false;
    }
    if (failed) {
        problem = "could not be read";
        return false;
    }
    return true;
}

}  // namespace

PlayerMusic::PlayerMusic(const char* fileName) {
    hasOutput_ = initMusic(nullptr);
    if (hasOutput_) reload(fileName, 0.0, problem_);
}

PlayerMusic::~PlayerMusic() {
    // The output closes with the player's music: streams and all, faded out.
    if (hasOutput_) closeMusic();
}

bool PlayerMusic::playFrom(double seconds) {
    playing_ = true;
    if (!stream_) return false;
    const bool sounds = BASS_ChannelSetPosition(stream_, musicBytePosition(seconds));
    BASS_StreamPlay(stream_, FALSE, 0);
    return sounds;
}

void PlayerMusic::pause() {
    if (stream_) BASS_ChannelPause(stream_);
    playing_ = false;
}

bool PlayerMusic::moveTo(double seconds) {
    return stream_ && BASS_ChannelSetPosition(stream_, musicBytePosition(seconds));
}

double PlayerMusic::heardSeconds() const {
    if (!stream_) return -1.0;
    const QWORD bytes = BASS_ChannelGetPosition(stream_);
    return bytes == QWORD(-1) ? -1.0 : musicSecondsAt(bytes);
}

bool PlayerMusic::reload(const char* fileName, double seconds, std::string& problem) {
    if (!hasOutput_) {
        problem = "no sound device";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!readMusicFile(fileName, bytes, problem)) return false;
    // The decoder tells why a file does not play; the stream is then made from the same bytes.
    const MusicDecoder check(bytes.data(), bytes.size());
    if (!check.ok()) {
        problem = check.error();
        return false;
    }
    const uint32_t fresh = openMusicStream(bytes.data(), bytes.size());
    if (!fresh) {
        problem = "cannot be played";
        return false;
    }
    // The old stream goes before the bytes it plays from.
    if (stream_) BASS_StreamFree(stream_);
    stream_ = fresh;
    bytes_.swap(bytes);
    BASS_ChannelSetPosition(stream_, musicBytePosition(seconds));
    if (playing_) BASS_StreamPlay(stream_, FALSE, 0);
    return true;
}
