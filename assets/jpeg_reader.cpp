// loadJpeg and decodeJpeg on libjpeg's decompression interface, standard error manager and
// stdio source.
#include "jpeg_reader.h"

#include "message_box.h"

#include <cstdio>
#include <cstdint>
#include <new>

#include <jpeglib.h>

Image::~Image() { delete[] pixels; }

std::unique_ptr<Image> loadJpeg(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        messageBox(nullptr, "Unable to load JPG File!", path);
        return nullptr;
    }
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    auto image = std::make_unique<Image>();
    decodeJpeg(&info, image.get());
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return image;
}

namespace {

// Four bytes a pixel to three, in place, front to back (a write never passes the next read).
// Adobe applications store CMYK inverted (0 = full ink), plain files store it as is.
void cmykToRgb(uint8_t* pixels, size_t count, bool inverted) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = pixels + 4 * i;
        unsigned c = s[0], m = s[1], y = s[2], k = s[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        uint8_t r = static_cast<uint8_t>((c * k + 127) / 255);
        uint8_t g = static_cast<uint8_t>((m * k + 127) / 255);
        uint8_t b = static_cast<uint8_t>((y * k + 127) / 255);
        uint8_t* d = pixels + 3 * i;
        d[0] = r;
        d[1] = g;
        d[2] = b;
    }
}

}  // namespace

void decodeJpeg(jpeg_decompress_struct* info, Image* image) {
    jpeg_read_header(info, TRUE);
    // Every picture reaches the texture as RGB: libjpeg expands grey itself; CMYK and YCCK
    // come out as CMYK and are converted below.
    bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_calc_output_dimensions(info);

    const int64_t width = info->output_width, height = info->output_height;
    const int64_t components = info->output_components;
    const int64_t decodedStride = width * components;
    if (width <= 0 || height <= 0 || (components != 3 && components != 4) ||
        decodedStride * height > INT32_MAX) {
        std::fprintf(stderr, "JPEG picture %lld x %lld with %lld components refused: its %lld-byte buffer "
                     "does not fit in a 32-bit size\n",
                     static_cast<long long>(width), static_cast<long long>(height),
                     static_cast<long long>(components), static_cast<long long>(decodedStride * height));
        jpeg_abort_decompress(info);
        return;
    }
    jpeg_start_decompress(info);

    uint8_t* pixels = new (std::nothrow) uint8_t[static_cast<size_t>(decodedStride * height)];
    JSAMPROW* rows = new (std::nothrow) JSAMPROW[static_cast<size_t>(height)];
    if (!pixels || !rows) {
        std::fprintf(stderr, "JPEG picture %lld x %lld refused: out of memory\n", static_cast<long long>(width),
                     static_cast<long long>(height));
        delete[] pixels;
        delete[] rows;
        jpeg_abort_decompress(info);
        return;
    }
    for (int64_t r = 0; r < height; ++r) rows[r] = pixels + r * decodedStride;
    JDIMENSION read = 0;
    while (info->output_scanline < info->output_height)
        read += jpeg_read_scanlines(info, rows + read, info->output_height - read);
    delete[] rows;
    jpeg_finish_decompress(info);

    if (cmyk) cmykToRgb(pixels, static_cast<size_t>(width * height), info->saw_Adobe_marker);
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->stride = static_cast<int32_t>(width * 3);
    image->pixels = pixels;
}
