// MusicPlayer's three start-up steps on the audio library, its close, and the byte position
// of a start second. Each step reports its own failure and never looks at an earlier
// one's outcome.
#include "music_player.h"

#include "bass_api.h"
#include "message_box.h"

#include <cmath>

namespace {

// Module state for the whole process: the owner of the audio message boxes and the stream,
// 0 when creating it failed.
HWND musicWindow = nullptr;
HSTREAM musicStream = 0;

const char* const kCaption = "BASS";
constexpr int kOutputDevice = 1;

// Starts the stream from where it stands, with the demo's message when it cannot.
void startStream() {
    if (!BASS_StreamPlay(musicStream, FALSE, 0))
        messageBox(musicWindow, "BASS error, can not play stream?", kCaption);
}

}  // namespace

bool MusicPlayer::initMusic(HWND window) {
    musicWindow = window;
    if (BASS_Init(kOutputDevice, musicOutputRate, 0, window, nullptr)) return true;
    messageBox(window, "BASS error", kCaption);
    return false;
}

void MusicPlayer::loadMusic(const char* fileName) {
    musicStream = BASS_StreamCreateFile(FALSE, fileName, 0, 0, kMusicStreamFlags);
    if (musicStream == 0) reportMusicNotFound();
}

uint32_t MusicPlayer::openMusicStream(const uint8_t* bytes, size_t size) {
    if (size > 0xFFFFFFFFu) return 0;  // the call's length is 32 bits
    return BASS_StreamCreateFile(TRUE, bytes, 0, static_cast<DWORD>(size), kMusicStreamFlags);
}

void reportMusicNotFound() {
    messageBox(musicWindow, "BASS error, file not found?", kCaption);
}

void MusicPlayer::playMusic(double startSeconds) {
    // Playing first, then positioning: the stream starts at its beginning and moves at once.
    startStream();
    BASS_ChannelSetPosition(musicStream, musicBytePosition(startSeconds));
}

void MusicPlayer::closeMusic() {
    BASS_Free();
    musicStream = 0;
}

MusicPlayer::MusicPlayer(HWND window, const char* fileName, double startSeconds,
                         const std::function<void()>& afterEachStep) {
    const auto stepDone = [&] {
        if (afterEachStep) afterEachStep();
    };
    hasOutput_ = initMusic(window);
    stepDone();
    loadMusic(fileName);
    stepDone();
    playMusic(startSeconds);
    stepDone();
}

MusicPlayer::MusicPlayer(HWND window, const char* fileName) {
    hasOutput_ = initMusic(window);
    if (fileName) loadMusic(fileName);
}

MusicPlayer::~MusicPlayer() { closeMusic(); }

bool MusicPlayer::hasStream() const { return musicStream != 0; }
uint32_t MusicPlayer::stream() const { return musicStream; }
void MusicPlayer::setStream(uint32_t stream) { musicStream = stream; }

void MusicPlayer::playFrom(double startSeconds) { playMusic(startSeconds); }

void MusicPlayer::play() { startStream(); }

void MusicPlayer::pause() {
    if (musicStream) BASS_ChannelPause(musicStream);
}

bool MusicPlayer::seek(double seconds) const {
    return musicStream && BASS_ChannelSetPosition(musicStream, musicBytePosition(seconds));
}

uint64_t musicBytePosition(double startSeconds) {
    // The low 32 bits of the truncated product, taken in double so that no value is undefined:
    // the remainder of an integral double by 2^32 is exact.
    const double wrap = 4294967296.0;
    double whole = std::trunc(startSeconds * (musicOutputRate * 4.0));
    if (!std::isfinite(whole)) return 0;
    double low = std::fmod(whole, wrap);
    if (low < 0) low += wrap;
    return static_cast<uint32_t>(low);
}

double musicSecondsAt(uint64_t bytePosition) {
    return static_cast<double>(bytePosition) / (musicOutputRate * 4.0);
}
