// The audio-library calls that the music player makes: one output and Ogg Vorbis file
// streams, decoded by MusicDecoder, that play by themselves once started. The back end is
// the build's choice: SDL2's audio output on Linux (linux/audio_sdl.cpp), Windows' waveOut
// (windows/audio_waveout.cpp) or Emscripten's OpenAL in the browser (web/audio_openal.cpp); all
// three behave as described here.
//
// The output is 16-bit stereo at the rate given to BASS_Init; a file of another rate or channel
// count is converted (a mono file sounds on both sides), the whole file through one resampler,
// so that it keeps its speed and pitch exactly. Decoding runs on the back end's own thread,
// ahead of the output: once a stream plays, it needs no further calls until BASS_Free, which
// the output's owner calls at its shutdown.
#pragma once

#include "os_api.h"

#include <cstdint>

typedef uint64_t QWORD;
typedef DWORD HSTREAM;

// The flags the music's stream is created with; every back end accepts them as given.
constexpr DWORD kMusicStreamFlags = 0x20000;

// Opens the system's default audio output at `freq` Hz, 16-bit stereo, with a device number of
// 1 or more (the device number does not pick among outputs); `window` and `classId` are not
// needed here. FALSE when no output can be opened, or when it is already open.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, HWND window, const void* classId);

// Opens the Ogg Vorbis file `file` (a path; `mem` must be FALSE, `offset` and `length` 0 for
// the whole file) as a stream, stopped at its start. `flags` are accepted as given. 0 when no
// output is open or the file is missing or not Ogg Vorbis; otherwise a nonzero handle.
// On the SDL back end only (for a caller that keeps the music it plays safe from a save over
// its file): `mem` TRUE takes `file` as the address of the whole file in memory, `length`
// bytes long, which the caller keeps unchanged until it frees the stream.
HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);

// Starts the stream from where it stands. It plays until its end, then stays silent; a gap in
// the file is skipped, any other damage ends it. `flush` and `flags` are accepted as given.
// FALSE for a handle that is not a stream.
BOOL BASS_StreamPlay(HSTREAM handle, BOOL flush, DWORD flags);

// Moves the stream to byte `position` of its decoded sound in the output format (4 bytes a
// sample frame; a position inside a frame rounds down to it). A position at or past the end
// leaves the stream at its end, silent, and gives FALSE; so does a handle that is not a stream.
BOOL BASS_ChannelSetPosition(DWORD handle, QWORD position);

// Stops every stream, frees them and closes the output; BASS_Init may open it again. The back
// end's threads have ended when it returns. FALSE when no output is open.
BOOL BASS_Free();

// Stops taking sound from the stream; BASS_StreamPlay goes on from where it stands. FALSE for a
// handle that is not a stream.
BOOL BASS_ChannelPause(DWORD handle);

// --- On the SDL back end only ------------------------------------------------------------------
// For a caller that follows the music's clock and replaces the file while it plays; the other
// back ends have no caller for these and leave them out.

// The byte position (in the output format, as BASS_ChannelSetPosition takes it) of the sound
// being heard now: where the stream stood when the output last took from it, moved on by the
// time since then, less one output buffer still on its way to the speakers; never before the
// position it was last moved to. It stands still while the stream is paused or has ended.
// (QWORD)-1 for a handle that is not a stream.
QWORD BASS_ChannelGetPosition(DWORD handle);

// Stops the stream and closes its file; its handle is then no stream. FALSE for a handle that is
// not a stream.
BOOL BASS_StreamFree(HSTREAM handle);

// --- Figures for tests and benchmarks ---------------------------------------------------------
namespace bass_test {
struct OutputFigures {
    uint64_t buffers;            // output buffers filled so far
    uint64_t framesPlayed;       // stream sample frames delivered to the output
    uint64_t holes;              // gaps in a file that were skipped
    uint64_t underruns;          // fills that found a playing stream's decoded sound short
    double decodeSeconds;        // time spent decoding (and converting) ahead of the output
    double busySeconds;          // time spent filling buffers
    double longestFillSeconds;   // the longest single fill
    double longestGapSeconds;    // the longest time from the start of one fill to the next
    uint64_t lateBuffers;        // fills that began more than one buffer period late
    double bufferSeconds;        // the length of one output buffer
    bool streamsEnded;           // every stream that was started has reached its end
};
OutputFigures outputFigures();
}  // namespace bass_test
