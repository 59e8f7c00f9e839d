// Helpers for the audio tests: short Ogg files made on the spot, an independent decoding by
// oggdec, and a child process in which the audio output lives and dies (the output opens once
// per process and closes at process end).
#pragma once

#include "scratch_dir.h"

#include <cstdint>
#include <functional>
#include <string>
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
// Runs `body` in a child process that then ends through exit(0), so that the process-end
// handlers run as in the demo. A child that takes longer than 30 s is killed.
ChildRun runInChild(const std::function<void()>& body);

// Inside a child: makes the audio output a file written faster than real time (or in real
// time when `realTime`), starting when the output opens.
void recordOutputTo(const std::string& rawPath, bool realTime = false);
// Inside a child: waits until every started stream has ended and the output has written a few
// buffers after it (at most `timeoutSeconds`).
void waitForStreamsToEnd(double timeoutSeconds = 20);

// Index of the first sample of `needle`'s first `probe` samples inside `hay` at or after
// `from`, on a frame boundary of `channels`; -1 when absent.
long findSamples(const std::vector<int16_t>& hay, const std::vector<int16_t>& needle, size_t probe,
                 int channels, size_t from = 0);
