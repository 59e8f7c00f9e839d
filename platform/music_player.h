// The demo's soundtrack: opens the audio output, creates a stream from the music file and
// starts it at a given second, and closes it all again at shutdown. GLWindow::startMusic runs
// the three start-up steps once, in this order, and hands back the MusicPlayer that owns what
// they opened; the demo lets it go first at shutdown, the reverse of start-up.
#pragma once

#include "os_api.h"

#include <cstddef>
#include <cstdint>

// Opens the audio output for the window; "BASS error" (caption "BASS") when it cannot, and
// then false.
bool initMusic(HWND window);
// Creates the stream; "BASS error, file not found?" when the file cannot be played.
void loadMusic(const char* fileName);
// loadMusic's stream creation for a caller that keeps the stream itself (the player, which
// reloads the music): the new stream, stopped at its start, or 0 after loadMusic's message.
uint32_t openMusicStream(const char* fileName);
// The same stream from the whole file held in memory, `size` bytes that the caller keeps
// unchanged until it frees the stream (the SDL back end's memory streams: see bass_api.h); 0,
// without a message, when it cannot be played: the caller, which holds the file, finds the
// reason itself (MusicDecoder::error).
uint32_t openMusicStream(const uint8_t* bytes, size_t size);
// Shows loadMusic's message for a music file that cannot be played. Tools that decode the
// music themselves report a missing file with it, as the demo would.
void reportMusicNotFound();
// The output's sample rate; the sound is 16-bit stereo.
constexpr int musicOutputRate = 44100;

// Starts the stream and moves it to startSeconds; "BASS error, can not play stream?" when it
// cannot start. The position is set in every case.
void playMusic(double startSeconds);

// Stops the music and closes the audio output (BASS_Free) when one is open; the stream is 0
// afterwards.
void closeMusic();

// Owns the soundtrack from its start until the owner lets it go: the constructor runs
// initMusic(window), loadMusic(fileName) and playMusic(startSeconds), each reporting its own
// failure; the destructor runs closeMusic(). The audio output is one for the process, so there
// is one MusicPlayer at a time.
class MusicPlayer {
public:
    MusicPlayer(HWND window, const char* fileName, double startSeconds);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;
};

// The byte position of startSeconds in 44100 Hz, 16-bit stereo sound: startSeconds * 176400
// truncated toward zero, low 32 bits.
uint64_t musicBytePosition(double startSeconds);
// The other way: the seconds at a byte position of that sound.
double musicSecondsAt(uint64_t bytePosition);
