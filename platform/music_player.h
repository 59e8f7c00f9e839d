// The demo's soundtrack: opens the audio output, creates a stream from the music file and
// starts it at a given second, and closes it all again at shutdown. GLWindow::startMusic runs
// the three start-up steps once, in this order, and hands back the MusicPlayer that owns what
// they opened; the demo lets it go first at shutdown, the reverse of start-up. MusicPlayer is
// the one owner of the output for every program that plays the music (the demo, the browser's
// page, the makers' tools): it plays, pauses, moves and tells the position of its stream.
#pragma once

#include "bass_api.h"
#include "os_api.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Shows the demo's message for a music file that cannot be played ("BASS error, file not
// found?"). Tools that decode the music themselves report a missing file with it, as the demo
// would.
void reportMusicNotFound();
// The output's sample rate; the sound is 16-bit stereo.
constexpr int musicOutputRate = 44100;

// The byte position of startSeconds in 44100 Hz, 16-bit stereo sound: startSeconds * 176400
// truncated toward zero, low 32 bits.
uint64_t musicBytePosition(double startSeconds);
// The other way: the seconds at a byte position of that sound.
double musicSecondsAt(uint64_t bytePosition);

// Owns the audio output and the music's stream until the owner lets it go; the destructor runs
// closeMusic(), which stops the music. The audio output is one for the process, so there is
// one MusicPlayer at a time. The music's start-up is three steps, each reporting its own
// failure and never looking at an earlier one's outcome: initMusic opens the output,
// loadMusic creates the stream, playMusic starts it at a second.
class MusicPlayer {
public:
    // The demo's start-up: initMusic(window), loadMusic(fileName) and playMusic(startSeconds).
    // `afterEachStep`, given, runs after each of the three (to time them).
    MusicPlayer(HWND window, const char* fileName, double startSeconds,
                const std::function<void()>& afterEachStep = nullptr);
    // initMusic(window) and, given a file, loadMusic(fileName): the stream stands stopped at its
    // start until playFrom.
    explicit MusicPlayer(HWND window, const char* fileName = nullptr);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // The output opened.
    bool hasOutput() const { return hasOutput_; }
    // There is a stream to play.
    bool hasStream() const;
    // playMusic(startSeconds): starts the stream, then moves it.
    void playFrom(double startSeconds);
    // Starts the stream from where it stands; playMusic's message when it cannot.
    void play();
    // Silent, standing where it was; play goes on from there.
    void pause();
    // Moves the stream to `seconds`, playing on if it was playing. False when the music has no
    // sound there (past its end), or there is no stream.
    bool seek(double seconds) const;

    // On the SDL back end only, as the calls they make (bass_api.h); inline, so that the other
    // systems' builds, which never call them, never link those calls.
    // The time of the sound heard now; negative without a stream.
    double position() const {
        const QWORD bytes = hasStream() ? BASS_ChannelGetPosition(stream()) : QWORD(-1);
        return bytes == QWORD(-1) ? -1.0 : musicSecondsAt(bytes);
    }
    // Puts a stream of the whole file held in memory in place of the stream,
    // stopped; false, the old stream kept, when the bytes do not play. The caller keeps the
    // bytes unchanged until the stream is replaced again or the player is gone.
    bool replaceStream(const uint8_t* bytes, size_t size) {
        const uint32_t fresh = openMusicStream(bytes, size);
        if (!fresh) return false;
        if (hasStream()) BASS_StreamFree(stream());
        setStream(fresh);
        return true;
    }

private:
    // Opens the audio output for the window; "BASS error" (caption "BASS") when it cannot, and
    // then false.
    static bool initMusic(HWND window);
    // Creates the stream; "BASS error, file not found?" when the file cannot be played.
    static void loadMusic(const char* fileName);
    // Starts the stream and moves it to startSeconds; "BASS error, can not play stream?" when
    // it cannot start. The position is set in every case.
    static void playMusic(double startSeconds);
    // Stops the music and closes the audio output (BASS_Free) when one is open; the stream is
    // 0 afterwards.
    static void closeMusic();
    // The stream from the whole file held in memory, `size` bytes that the caller keeps
    // unchanged until it frees the stream (the SDL back end's memory streams: see bass_api.h);
    // 0, without a message, when it cannot be played: the caller, which holds the file, finds
    // the reason itself (MusicDecoder::error).
    static uint32_t openMusicStream(const uint8_t* bytes, size_t size);

    uint32_t stream() const;
    void setStream(uint32_t stream);
    bool hasOutput_ = false;
};
