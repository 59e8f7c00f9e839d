// What demo-capture is asked to make, read from its command line, and the figures derived
// from it: which frames of the timeline, which span of the music, where on the picture the
// demo's 4:3 view lies, and the encoder's command line.
#pragma once

#include "picture_fit.h"
#include "timeline.h"

#include <cstdint>
#include <string>
#include <vector>

enum class Container { Mp4, Mkv, Webm };

struct CaptureSettings {
    std::string output;  // the video file, as given
    Container container = Container::Mp4;
    int fps = 60;
    int width = screenWidth;
    int height = screenHeight;
    double from = 0.0;  // seconds of scene time
    double to = timelineSeconds;
    int supersample = 1;  // each frame drawn at this many times the size, then reduced
    int crf = -1;  // -1: the codec's default quality
    bool lossless = false;
    std::string dataDir;  // empty: the working directory
};

// Reads `demo-capture OUT [--fps N] [--size WxH] [--supersample N] [--from S] [--to S]
// [--crf N | --lossless] [--data DIR]` through the tools' one command-line parse. False with a one-line reason in
// `error` when the line is not valid (an unknown option is named as one); `help` is set (and
// true returned) for --help or --version, with the text to print in `error`.
bool parseCaptureArgs(int argc, const char* const* argv, CaptureSettings& settings,
                      std::string& error, bool& help);
// The usage text printed for --help and after a bad command line.
const char* captureUsage();

// The frames of the timeline that the capture holds: frame k shows scene time k / fps, and
// every k with from <= k / fps < to is taken (a decimal time that its double falls just short
// of, or beyond, counts as the frame it names).
struct FrameSpan {
    long first = 0;
    long count = 0;
};
FrameSpan captureFrames(const CaptureSettings& settings);

// The music's sample frame at the time of frame k: k × rate / fps, rounded to the nearest.
int64_t sampleAtFrame(long frame, int fps, int rate);

// The part of a width × height picture that shows the demo's 4:3 view: all of it at 4:3,
// else the largest 4:3 area centred between black bars; with `scale`, that part scaled, for
// a picture drawn at scale times the size (supersampled), so that it reduces to the same.
Viewport pictureViewport(int width, int height, int scale = 1);

// The ffmpeg command line (program name first) that reads raw BGR0 frames bottom row last on
// its standard input and the sound as 16-bit little-endian samples on descriptor `audioFd`,
// and writes the container and codecs of `settings` to `path`. Its messages are errors only,
// and any error ends it with a failing status.
std::vector<std::string> encoderCommand(const CaptureSettings& settings, const std::string& path,
                                        int audioRate, int audioChannels, int audioFd);
