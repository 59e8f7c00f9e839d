// libFuzzer target for pngBind's decoder: any bytes must decode to a whole picture or fail
// cleanly, leaking nothing. Chunk checksums are put right before decoding, so that mutated
// chunks reach the decoder instead of all failing libpng's CRC check.
#include "png_bind.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

uint32_t bigEndian(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Rewrites the CRC of every whole chunk after the 8-byte signature.
void fixChunkCrcs(std::vector<uint8_t>& bytes) {
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
        uint32_t length = bigEndian(&bytes[at]);
        if (length > bytes.size() - at - 12) break;
        uLong crc = crc32(0L, &bytes[at + 4], static_cast<uInt>(length + 4));  // type and data
        for (int i = 0; i < 4; ++i) bytes[at + 8 + length + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libpng reports every damaged input on stderr; the sanitizers write to fd 2 directly.
    if (FILE* sink = std::fopen("/dev/null", "w")) stderr = sink;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    fixChunkCrcs(bytes);
    // Limits well inside the demo's, so that each run stays quick.
    const PictureLimits limits{2048, 16 << 20};
    for (bool keepAlpha : {true, false}) {
        PngImage image;
        if (!decodePng(bytes.data(), bytes.size(), keepAlpha, &image, limits)) continue;
        if (image.channels != 3 && image.channels != 4) std::abort();
        // Touch every byte: a short buffer shows up under ASan.
        size_t count = size_t(image.width) * image.height * image.channels;
        unsigned sum = 0;
        for (size_t i = 0; i < count; ++i) sum += image.pixels[i];
        if (sum == 0xFFFFFFFFu) std::abort();
    }
    return 0;
}
