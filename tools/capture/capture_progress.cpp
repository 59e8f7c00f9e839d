// CaptureProgress: the in-place line at most a few times a second, the log line per tenth.
#include "capture_progress.h"

// A total of zero or less becomes 1, since update divides by it.
CaptureProgress::CaptureProgress(long totalFrames, bool terminal, std::FILE* stream)
    : total_(totalFrames > 0 ? totalFrames : 1), terminal_(terminal), stream_(stream) {}

void CaptureProgress::update(long done, double seconds) {
    const double rate = seconds > 0.0 ? done / seconds : 0.0;
    const int percent = static_cast<int>(done * 100 / total_);
    if (terminal_) {
        // The last frame is shown however soon it comes, so the line ends at 100 %; lastShown_
        // starts at -1, which lets the first update through.
        if (done < total_ && lastShown_ >= 0.0 && seconds - lastShown_ < 0.25) return;
        lastShown_ = seconds;
        const long left = rate > 0.0 ? static_cast<long>((total_ - done) / rate + 0.5) : 0;
        std::fprintf(stream_, "\r%3d %%  frame %ld of %ld  %.1f frames/s  %ld:%02ld left \033[K",
                     percent, done, total_, rate, left / 60, left % 60);
        lineOpen_ = true;
    } else {
        // Tenths are rounded down and may be skipped: of 4 frames the first gives 10 / 4 = 2 and
        // logs 20 %. Tenth 0 is not logged, as lastTenth_ starts at 0.
        const int tenth = static_cast<int>(done * 10 / total_);
        if (tenth <= lastTenth_) return;
        lastTenth_ = tenth;
        std::fprintf(stream_, "demo-capture: %d %% (frame %ld of %ld, %.1f frames/s)\n",
                     tenth * 10, done, total_, rate);
    }
    std::fflush(stream_);
}

void CaptureProgress::finish() {
    if (lineOpen_) std::fputc('\n', stream_);
    lineOpen_ = false;
    std::fflush(stream_);
}
