// PlayerMusic: the platform's MusicPlayer with one stream at a time, each stream playing from
// its own copy of the file in memory.
#include "player_music.h"

#include "file_problem.h"
#include "music_decoder.h"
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
    if (output_.hasOutput()) reload(fileName, 0.0, problem_);
}

bool PlayerMusic::playFrom(double seconds) {
    playing_ = true;
    if (!output_.hasStream()) return false;
    // Moved first, so that the moment it stood at is never heard.
    const bool sounds = output_.seek(seconds);
    output_.play();
    return sounds;
}

void PlayerMusic::pause() {
    output_.pause();
    playing_ = false;
}

bool PlayerMusic::moveTo(double seconds) { return output_.seek(seconds); }

double PlayerMusic::heardSeconds() const { return output_.position(); }

bool PlayerMusic::reload(const char* fileName, double seconds, std::string& problem) {
    if (!output_.hasOutput()) {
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
    // The old stream goes before the bytes it plays from.
    if (!output_.replaceStream(bytes.data(), bytes.size())) {
        problem = "cannot be played";
        return false;
    }
    bytes_.swap(bytes);
    output_.seek(seconds);
    if (playing_) output_.play();
    return true;
}
