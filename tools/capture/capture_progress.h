// The capture's progress on standard error: on a terminal one line rewritten in place
// (percent, frame n of N, frames a second, time left); otherwise a plain line at every 10 %.
#pragma once

#include <cstdio>

class CaptureProgress {
public:
    // `terminal`: whether the stream is a terminal (rewrite in place) or a log.
    CaptureProgress(long totalFrames, bool terminal, std::FILE* stream = stderr);

    // `done` frames of the total are finished, `seconds` after the start.
    void update(long done, double seconds);
    // Ends the in-place line, so that what follows starts on a line of its own.
    void finish();

private:
    long total_;
    bool terminal_;
    std::FILE* stream_;
    int lastTenth_ = 0;
    double lastShown_ = -1.0;
    bool lineOpen_ = false;
};
