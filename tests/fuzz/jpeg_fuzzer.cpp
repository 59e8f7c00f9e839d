// libFuzzer target for the JPEG reader's decoder: any bytes must decode to a whole RGB picture
// within the limits or come back with libjpeg's message, leaking nothing and never ending the
// process. libjpeg's working memory and the number of scans are capped by decodeJpegBytes.
#include "jpeg_reader.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refusals go to stderr; the sanitizers write to fd 2 directly.
    if (FILE* sink = std::fopen("/dev/null", "w")) stderr = sink;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Limits well inside the demo's, so that each run stays quick.
    const PictureLimits limits{2048, 16 << 20};
    Image image;
    std::string error;
    if (!decodeJpegBytes(data, size, &image, limits, &error)) {
        if (image.pixels || error.empty()) std::abort();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.stride != image.width * 3) std::abort();
    // Touch every byte: a short buffer shows up under ASan.
    size_t count = size_t(image.stride) * image.height;
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i) sum += image.pixels[i];
    if (sum == 0xFFFFFFFFu) std::abort();
    return 0;
}
