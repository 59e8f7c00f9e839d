// libFuzzer target for pngBind's decoder: any bytes must decode to a whole picture or fail
// cleanly, leaking nothing.
#include "png_bind.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libpng reports every damaged input on stderr; the sanitizers write to fd 2 directly.
    if (FILE* sink = std::fopen("/dev/null", "w")) stderr = sink;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool keepAlpha : {true, false}) {
        PngImage image;
        if (!decodePng(data, size, keepAlpha, &image)) continue;
        if (image.channels != 3 && image.channels != 4) std::abort();
        // Touch every byte: a short buffer shows up under ASan.
        size_t bytes = size_t(image.width) * image.height * image.channels;
        unsigned sum = 0;
        for (size_t i = 0; i < bytes; ++i) sum += image.pixels[i];
        if (sum == 0xFFFFFFFFu) std::abort();
    }
    return 0;
}
