// Decodes the music file (Ogg Vorbis) to 16-bit samples from any sample frame on, for tools
// that need the soundtrack as numbers rather than as sound: the capture tool cuts it to the
// same span as its pictures.
#pragma once

#include <cstddef>
#include <cstdint>

class MusicDecoder {
public:
    // Opens the file; ok() is false when it is missing or not Ogg Vorbis.
    explicit MusicDecoder(const char* path);
    ~MusicDecoder();
    MusicDecoder(const MusicDecoder&) = delete;
    MusicDecoder& operator=(const MusicDecoder&) = delete;

    bool ok() const { return file_ != nullptr; }
    // The file's own sample rate and channel count (0 when not ok()).
    int rate() const { return rate_; }
    int channels() const { return channels_; }

    // Moves to sample frame `frame` (frames counted from the file's start, exactly). A frame
    // at or past the end leaves the decoder at the end.
    void seek(int64_t frame);
    // Fills `frames` sample frames of channels() interleaved little-endian samples each from
    // the current position. Past the end, and after damage other than a gap (which is
    // skipped), the rest is silence. Writes nothing when not ok().
    void read(int16_t* out, size_t frames);

private:
    void* file_ = nullptr;  // the libvorbisfile handle
    int rate_ = 0;
    int channels_ = 0;
    bool ended_ = false;
};
