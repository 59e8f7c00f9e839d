// Helpers for the audio tests: short Ogg files made on the spot, an independent decoding by
// oggdec, and a child process in which the audio output lives and dies (the output is one per
// process).
#pragma once

#include "forked_call.h"
#include "scratch_dir.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>


// A deterministic test tune: a few tones with a slow swell, different in each channel, never
// silent for long. frames × channels samples.
std::vector<int16_t> testTune(int frames, int channels, int rate);
// A sine of `hz` at 60 % of full scale.
std::vector<int16_t> sineTone(int frames, int channels, int rate, double hz);

// Encodes samples to an Ogg Vorbis file; false when that fails.
bool writeOgg(const std::string& path, const std::vector<int16_t>& samples, int channels, int rate);

// The whole file's sound as decoded by oggdec (16-bit, interleaved); empty when it fails.
std::vector<int16_t> decodeWithOggdec(const std::string& oggPath);
// A raw 16-bit little-endian file's samples.
std::vector<int16_t> readRawSamples(const std::string& path);

struct ChildRun {
    int exitCode = -1;   // -1 when the child did not exit normally (crash, hang)
    std::string err;     // what it wrote to standard error
};
// `body` run in a child process that then ends through exit(0), as the demo ends; a child that
// takes longer than `timeoutSeconds` is killed. Several may run at once (each forked from the
// caller's thread).
class ChildBody {
public:
    ChildBody(const std::function<void()>& body, unsigned timeoutSeconds);
    // Waits for the child's end: its exit code and what it wrote to standard error.
    ChildRun finish();

private:
    ForkedCall call_;  // a child not yet finished is killed and waited for with it
};
// Runs `body` in a ChildBody and waits for it.
ChildRun runInChild(const std::function<void()>& body, unsigned timeoutSeconds = 30);

// Inside a child: makes the audio output a file written faster than real time (or in real
// time when `realTime`), starting when the output opens.
void recordOutputTo(const std::string& rawPath, bool realTime = false);
// Inside a child: waits until every started stream has ended and the output has written a few
// buffers after it (at most `timeoutSeconds`).
void waitForStreamsToEnd(double timeoutSeconds = 20);

// Plays `ogg` through the music player in a forked child, as the demo starts its music, with
// `unset` removed from and `env` added to the child's environment; returns the seconds from the
// call of BASS_StreamPlay (inside MusicPlayer::playFrom) to the first sound appended to `recording` (a
// sound server's monitor being recorded), or -1 when none arrives within 2 s. The output runs
// half a second before the play, as it does while the demo loads.
double secondsToFirstSound(const std::map<std::string, std::string>& env, const std::vector<std::string>& unset,
                           const std::string& ogg, const std::string& recording);

// Index of the first sample of `needle`'s first `probe` samples inside `hay` at or after
// `from` (and, when `until` is given, starting before it), on a frame boundary of `channels`;
// -1 when absent.
long findSamples(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, size_t probe,
                 int channels, size_t from = 0, size_t until = SIZE_MAX);

// The first frame of 16-bit stereo samples that is not silent; -1 when all is silent.
long firstSoundFrame(const std::vector<int16_t>& stereo);

// How a recording of the music player's output (16-bit stereo at the file's rate) holds the
// file's decoded sound: where it begins, and every silent stretch the output put in where the
// file sounds (an underrun), after which the file goes on where it left off or further on.
struct PlaybackComparison {
    long heardStart = -1;       // the recording's frame where the comparison begins; -1 when the
                                // file's sound is nowhere in it
    long fileStart = -1;        // the file's frame heard there
    long framesCompared = 0;    // recorded frames compared with the file, gaps included
    long gaps = 0;              // silent stretches where the file sounds
    long gapFrames = 0;         // their total length
    long longestGapFrames = 0;
    std::vector<std::pair<long, long>> gapList;  // each gap's recorded frame and length
    long skippedFrames = 0;     // file frames never heard, after gaps
    long alteredFrames = 0;     // frames that differ other than by a gap
    long firstAltered = -1;     // the recording's first such frame
};
// Compares `heard` with `file` from the first sound on. The player starts a stream before it
// moves it to its start, so the file's opening may sound more than once within `moveSpanFrames`
// of the first sound: the comparison begins at its last start there. What reaches a sound
// server while it wakes need not be recorded, so the recording's first sound is looked up in
// the file. The comparison ends with the recording, or with the file, or `endFrames` before
// the recording's last sound (a fade at the end).
PlaybackComparison compareWithFile(const std::vector<int16_t>& heard, const std::vector<int16_t>& file,
                                   long moveSpanFrames, long endFrames = 0);
