// The one decoding of the music file (Ogg Vorbis) to 16-bit samples, from any sample frame on:
// the audio back ends play it, and tools that need the soundtrack as numbers (the capture cuts
// it to the span of its pictures) read it, so every one of them hears the same sound.
//
// What a caller may rely on:
// - Only a regular file is opened (openRegularFile): a FIFO, folder or device in the music's
//   place is refused at once, like a missing file, and never waited on.
// - A file of 1 to 8 channels (the counts whose channel order the format fixes) at 1 Hz to
//   384 kHz is taken; anything else is refused.
// - Chained files: the following links that have the first link's rate and channel count
//   continue it seamlessly, as one sound; the first link with another rate or channel count
//   ends the sound there, and nothing after it is heard. So the sound has one rate and one
//   channel count from start to end, and a frame number is one moment in it, for seeking and
//   for resampling alike.
// - A gap in the file (a hole in the Vorbis data) is skipped and counted; any other damage
//   ends the sound where it is met.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct OggVorbis_File;

class MusicDecoder {
public:
    // Opens the file; ok() is false when it is missing, not a regular file, not Ogg Vorbis, or
    // of a rate or channel count that is not taken, and error() then says which.
    explicit MusicDecoder(const char* path);
    // The same for a file held in memory: `size` bytes at `bytes`, which the caller keeps
    // unchanged until the decoder is gone. Nothing is copied.
    MusicDecoder(const uint8_t* bytes, size_t size);
    // Closes the file.
    ~MusicDecoder();
    MusicDecoder(const MusicDecoder&) = delete;
    MusicDecoder& operator=(const MusicDecoder&) = delete;

    bool ok() const { return file_ != nullptr; }
    // Why the file was refused, for a maker ("not Ogg Vorbis", "9 channels: at most 8");
    // empty when ok().
    const std::string& error() const { return error_; }
    // The sound's sample rate and channel count (those of the first link; 0 when not ok()).
    int rate() const { return rate_; }
    int channels() const { return channels_; }
    // The sound's length in sample frames: up to the first link of another format, if any.
    int64_t frames() const { return frames_; }
    // The file's links (1 for a file that is not chained), and how many of them are not heard:
    // those from the first link of another rate or channel count on.
    int links() const { return links_; }
    int linksCut() const { return linksCut_; }
    // Gaps skipped so far.
    uint64_t holes() const { return holes_; }

    // Moves to sample frame `frame`, counted from the start exactly. False, and the decoder at
    // its end, when the frame is at or past the end of the sound or the file cannot seek there.
    bool seek(int64_t frame);
    // Writes up to `frames` sample frames from the current position into `out`, interleaved in
    // `outChannels` channels: channels() (the file's own samples), or 2, where a mono file
    // sounds on both sides and each side of a file of more channels is the mean of the channels
    // on that side (the low-frequency channel left out). Returns the frames written: fewer than
    // asked only at the end of the sound, 0 after it and when not ok(). A damaged file that
    // holds more than it says ends at frames() all the same.
    size_t read(int16_t* out, size_t frames, int outChannels);

    // Where a decoder reads a file held in memory (its own business; public only for the
    // reading functions that libvorbisfile calls).
    struct MemorySource;

private:
    // The rest of construction, from an open stdio file (closed here on failure) or from
    // memory_ when `file` is null.
    void open(std::FILE* file);

    std::unique_ptr<MemorySource> memory_;  // the read position in a file held in memory
    std::unique_ptr<OggVorbis_File> file_;  // null when not ok()
    std::string error_;
    int rate_ = 0;
    int channels_ = 0;
    int64_t frames_ = 0;
    int links_ = 0;
    int linksCut_ = 0;
    uint64_t holes_ = 0;
    int64_t position_ = 0;  // the next frame read() gives, counted from the start
    bool ended_ = false;
    std::vector<int16_t> piece_;  // a piece of the file's own samples on its way to `out`
};
