// PNG and JPEG encoders for tests, on libpng and libjpeg, and scratch folders.
#include "test_images.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <jpeglib.h>
#include <unistd.h>

namespace {

// libpng calls this for each piece of output. The io pointer is the `out` vector that encodePng
// registered with png_set_write_fn, so the file grows in memory in the order libpng writes it.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Must be passed even though it does nothing: given a null flush function, libpng installs its
// default, which treats the io pointer as a FILE*, and here it is a vector.
void noFlush(png_structp) {}

int channelsOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY: return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
        case PNG_COLOR_TYPE_RGB: return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
        default: return 1;  // palette index
    }
}

}  // namespace

// Lays the samples out as rows, then lets libpng write them into `out`. Returns an empty vector
// when libpng reports an error, so callers can test for that.
std::vector<uint8_t> encodePng(const PngLayout& layout) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const int channels = channelsOf(layout.colorType);
    // Rows as libpng takes them: one byte a sample below 8 bits (with packing), two big-endian
    // bytes at 16.
    const size_t sampleBytes = layout.bitDepth == 16 ? 2 : 1;
    // For example, 3 pixels of 16-bit RGB take 3 * 3 * 2 = 18 bytes.
    const size_t rowBytes = static_cast<size_t>(layout.width) * channels * sampleBytes;
    std::vector<uint8_t> pixels(rowBytes * layout.height);
    // Both bounds matter: samples beyond the picture are ignored, and where there are too few the
    // rest of `pixels` stays 0, so an empty list gives a picture of zero samples.
    for (size_t i = 0; i < layout.samples.size() && i * sampleBytes < pixels.size(); ++i) {
        if (sampleBytes == 2) {
            pixels[2 * i] = static_cast<uint8_t>(layout.samples[i] >> 8);
            pixels[2 * i + 1] = static_cast<uint8_t>(layout.samples[i]);
        } else {
            pixels[i] = static_cast<uint8_t>(layout.samples[i]);
        }
    }
    std::vector<png_bytep> rows(layout.height);
    for (int r = 0; r < layout.height; ++r) rows[r] = pixels.data() + r * rowBytes;

    // libpng's default error handler prints its message and jumps back here, so this must be set
    // before the calls below that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty()) {
        std::vector<png_color> palette(layout.palette.size() / 3);
        for (size_t i = 0; i < palette.size(); ++i)
            palette[i] = png_color{layout.palette[3 * i], layout.palette[3 * i + 1], layout.palette[3 * i + 2]};
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (!layout.paletteAlpha.empty())
        png_set_tRNS(png, info, layout.paletteAlpha.data(), static_cast<int>(layout.paletteAlpha.size()), nullptr);
    if (layout.hasTransparentColor) {
        // libpng reads `gray` for grey files and the other three for RGB files, so the first value
        // goes into both `gray` and `red`.
        png_color_16 colour{};
        colour.gray = layout.transparentColor[0];
        colour.red = layout.transparentColor[0];
        colour.green = layout.transparentColor[1];
        colour.blue = layout.transparentColor[2];
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    if (layout.gamma > 0.0) png_set_gAMA(png, info, layout.gamma);
    png_write_info(png, info);
    // Comes after png_write_info because libpng takes the file's depth when it writes IHDR, and
    // packing has an effect only once that depth is known to be below 8.
    if (layout.bitDepth < 8) png_set_packing(png);
    if (layout.interlaced) png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// `pixels` must hold width * height * components bytes, top row first. An error inside libjpeg
// ends the process, since jpeg_std_error's handler exits.
std::vector<uint8_t> encodeJpeg(int width, int height, int components, const std::vector<uint8_t>& pixels,
                                bool progressive, int quality) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // With a null buffer and size 0, jpeg_mem_dest allocates the memory itself and leaves it to
    // the caller to free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 4 ? JCS_CMYK : JCS_RGB;
    // Reads in_color_space, so that must be set first; it also resets the quality and scan
    // settings, so those follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = static_cast<size_t>(width) * components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The pointer and size are final only after jpeg_finish_compress. The bytes are copied out
    // before the buffer is freed, which jpeg_destroy_compress does not do.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

// A split of 0 or less gives only `bottom`, and one of `height` or more only `top`. With height 32
// and split 16, rows 0 to 15 are `top`.
std::vector<uint8_t> twoBands(int width, int height, int split, const uint8_t top[3], const uint8_t bottom[3]) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) pixels[(static_cast<size_t>(r) * width + x) * 3 + c] = r < split ? top[c] : bottom[c];
    return pixels;
}

