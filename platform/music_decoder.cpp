// MusicDecoder on libvorbisfile: opened through openRegularFile, sample-exact seeking, 16-bit
// decoding in the file's own channels or mixed down to two.
#include "music_decoder.h"

#include "regular_file.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxChannels = 8;
constexpr long kMaxRate = 384000;
// The unit of one ov_read: about 0.1 s at 44100 Hz.
constexpr size_t kPieceFrames = 4096;

// The stereo side each channel of a Vorbis file of 3 to 8 channels goes to, in the format's own
// channel order: L(eft), R(ight), B(oth: centre, rear centre) or - (low-frequency, left out).
const char* const kDownmixSides[] = {"LBR", "LRLR", "LBRLR", "LBRLR-", "LBRLRB-", "LBRLRLR-"};

int16_t clampSample(long v) { return static_cast<int16_t>(std::clamp<long>(v, -32768, 32767)); }

// `frames` frames of `channels` (3 to 8) channels mixed down to two, each side the mean of the
// channels on it.
void mixDown(const int16_t* in, size_t frames, int channels, int16_t* out) {
    const char* sides = kDownmixSides[channels - 3];
    for (size_t f = 0; f < frames; ++f, in += channels) {
        long left = 0, right = 0;
        int leftCount = 0, rightCount = 0;
        for (int c = 0; c < channels; ++c) {
            if (sides[c] == 'L' || sides[c] == 'B') left += in[c], ++leftCount;
            if (sides[c] == 'R' || sides[c] == 'B') right += in[c], ++rightCount;
        }
        out[2 * f] = clampSample(std::lround(static_cast<double>(left) / leftCount));
        out[2 * f + 1] = clampSample(std::lround(static_cast<double>(right) / rightCount));
    }
}

}  // namespace

// A file held in memory, read through libvorbisfile's callbacks.
struct MusicDecoder::MemorySource {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
};

namespace {

size_t readMemory(void* into, size_t size, size_t count, void* source) {
    auto* m = static_cast<MusicDecoder::MemorySource*>(source);
    if (size == 0) return 0;
    const size_t items = std::min(count, (m->size - m->at) / size);
    if (items == 0) return 0;  // an empty file has no bytes at all to copy from
    std::memcpy(into, m->bytes + m->at, items * size);
    m->at += items * size;
    return items;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<MusicDecoder::MemorySource*>(source);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(m->at)
                                                                          : static_cast<ogg_int64_t>(m->size);
    if (offset < -base || offset > static_cast<ogg_int64_t>(m->size) - base) return -1;
    m->at = static_cast<size_t>(base + offset);
    return 0;
}

long tellMemory(void* source) { return static_cast<long>(static_cast<MusicDecoder::MemorySource*>(source)->at); }

}  // namespace

MusicDecoder::MusicDecoder(const char* path) {
    std::FILE* source = openRegularFile(path);
    if (!source) {
        error_ = "cannot be opened as a file";
        return;
    }
    open(source);
}

MusicDecoder::MusicDecoder(const uint8_t* bytes, size_t size)
    : memory_(std::make_unique<MemorySource>(MemorySource{bytes, size})) {
    open(nullptr);
}

void MusicDecoder::open(std::FILE* source) {
    auto file = std::make_unique<OggVorbis_File>();
    const ov_callbacks fromMemory = {readMemory, seekMemory, nullptr, tellMemory};
    const int opened = source ? ov_open_callbacks(source, file.get(), nullptr, 0, OV_CALLBACKS_DEFAULT)
                              : ov_open_callbacks(memory_.get(), file.get(), nullptr, 0, fromMemory);
    if (opened != 0) {
        if (source) std::fclose(source);  // the library keeps the file only when the open succeeds
        error_ = "not Ogg Vorbis";
        return;
    }
    const vorbis_info* first = ov_info(file.get(), 0);
    char reason[64] = "not Ogg Vorbis";
    if (first && (first->channels < 1 || first->channels > kMaxChannels))
        std::snprintf(reason, sizeof reason, "%d channels: at most %d", first->channels, kMaxChannels);
    else if (first && (first->rate < 1 || first->rate > kMaxRate))
        std::snprintf(reason, sizeof reason, "%ld Hz: at most %ld Hz", first->rate, kMaxRate);
    else if (first)
        reason[0] = '\0';
    if (reason[0]) {
        ov_clear(file.get());
        error_ = reason;
        return;
    }
    rate_ = static_cast<int>(first->rate);
    channels_ = first->channels;
    links_ = static_cast<int>(ov_streams(file.get()));
    for (int link = 0; link < links_; ++link) {
        const vorbis_info* info = ov_info(file.get(), link);
        const ogg_int64_t length = ov_pcm_total(file.get(), link);
        if (!info || info->rate != first->rate || info->channels != first->channels || length < 0) {
            linksCut_ = links_ - link;
            break;
        }
        frames_ += length;
    }
    piece_.resize(kPieceFrames * static_cast<size_t>(channels_));
    file_ = std::move(file);
}

MusicDecoder::~MusicDecoder() {
    if (file_) ov_clear(file_.get());
}

bool MusicDecoder::seek(int64_t frame) {
    if (!file_) return false;
    ended_ = frame < 0 || frame >= frames_ || ov_pcm_seek(file_.get(), frame) != 0;
    if (!ended_) position_ = frame;
    return !ended_;
}

size_t MusicDecoder::read(int16_t* out, size_t frames, int outChannels) {
    if (!file_ || (outChannels != channels_ && outChannels != 2)) return 0;
    const size_t frameBytes = static_cast<size_t>(channels_) * 2;
    size_t done = 0;
    while (done < frames && !ended_) {
        if (position_ >= frames_) {
            ended_ = true;
            break;
        }
        const size_t want =
            std::min({frames - done, kPieceFrames, static_cast<size_t>(frames_ - position_)});
        int link = 0;
        const long n = ov_read(file_.get(), reinterpret_cast<char*>(piece_.data()),
                               static_cast<int>(want * frameBytes), 0, 2, 1, &link);
        if (n == OV_HOLE) {
            ++holes_;
            continue;
        }
        // The end, damage, or a link of another format: the sound ends here.
        const vorbis_info* info = n > 0 ? ov_info(file_.get(), link) : nullptr;
        if (!info || info->rate != rate_ || info->channels != channels_) {
            ended_ = true;
            break;
        }
        const size_t got = static_cast<size_t>(n) / frameBytes;
        int16_t* to = out + done * static_cast<size_t>(outChannels);
        if (outChannels == channels_) {
            std::memcpy(to, piece_.data(), got * frameBytes);
        } else if (channels_ == 1) {
            for (size_t f = 0; f < got; ++f) to[2 * f] = to[2 * f + 1] = piece_[f];
        } else {
            mixDown(piece_.data(), got, channels_, to);
        }
        done += got;
        position_ += static_cast<int64_t>(got);
    }
    return done;
}
