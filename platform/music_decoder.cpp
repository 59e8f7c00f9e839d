// MusicDecoder on libvorbisfile: sample-exact seeking and 16-bit decoding.
#include "music_decoder.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

MusicDecoder::MusicDecoder(const char* path) {
    auto* file = new OggVorbis_File;
    if (ov_fopen(path, file) != 0) {
        delete file;
        return;
    }
    const vorbis_info* info = ov_info(file, -1);
    if (!info || info->channels < 1 || info->channels > 8 || info->rate < 1 || info->rate > 384000) {
        ov_clear(file);
        delete file;
        return;
    }
    file_ = file;
    rate_ = static_cast<int>(info->rate);
    channels_ = info->channels;
}

MusicDecoder::~MusicDecoder() {
    if (!file_) return;
    auto* file = static_cast<OggVorbis_File*>(file_);
    ov_clear(file);
    delete file;
}

void MusicDecoder::seek(int64_t frame) {
    if (!file_) return;
    auto* file = static_cast<OggVorbis_File*>(file_);
    const ogg_int64_t total = ov_pcm_total(file, -1);
    ended_ = frame < 0 || total < 0 || frame >= total || ov_pcm_seek(file, frame) != 0;
}

void MusicDecoder::read(int16_t* out, size_t frames) {
    const size_t frameBytes = static_cast<size_t>(channels_) * 2;
    char* at = reinterpret_cast<char*>(out);
    size_t left = frames * frameBytes;
    auto* file = static_cast<OggVorbis_File*>(file_);
    while (file && !ended_ && left > 0) {
        int section = 0;
        const int ask = left > 65536 ? 65536 : static_cast<int>(left);
        const long n = ov_read(file, at, ask, 0, 2, 1, &section);
        if (n == OV_HOLE) continue;
        if (n <= 0) {
            ended_ = true;
            break;
        }
        at += n;
        left -= static_cast<size_t>(n);
    }
    std::memset(at, 0, left);
}
