// libFuzzer target for the music decoder, reading a file held in memory: any bytes must be
// refused with a reason or decode within the rates and channel counts it takes, every read and
// seek staying inside the sound it reports, leaking nothing and never ending the process.
#include "music_decoder.h"

#include <cstdlib>
#include <vector>

namespace {

// Reads up to `cap` frames in pieces and aborts on a read that breaks the decoder's word.
int64_t readAll(MusicDecoder& decoder, int outChannels, int64_t cap) {
    std::vector<int16_t> piece(size_t(4096) * outChannels);
    int64_t total = 0;
    while (total < cap) {
        const size_t got = decoder.read(piece.data(), 4096, outChannels);
        if (got > 4096) std::abort();
        if (got == 0) break;
        total += static_cast<int64_t>(got);
    }
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MusicDecoder decoder(data, size);
    if (!decoder.ok()) {
        if (decoder.error().empty() || decoder.frames() != 0) std::abort();
        return 0;
    }
    if (decoder.rate() < 1 || decoder.rate() > 384000 || decoder.channels() < 1 || decoder.channels() > 8 ||
        decoder.frames() < 0 || decoder.links() < 1 || decoder.linksCut() >= decoder.links())
        std::abort();
    // A few seconds' worth at most, so that each input stays quick: a small file may claim a
    // long sound.
    const int64_t cap = int64_t(1) << 18;
    if (readAll(decoder, decoder.channels(), cap) > decoder.frames()) std::abort();
    if (decoder.seek(decoder.frames() / 2) && readAll(decoder, 2, cap) > decoder.frames() - decoder.frames() / 2)
        std::abort();
    if (decoder.seek(decoder.frames())) std::abort();  // the end is no frame of the sound
    return 0;
}
