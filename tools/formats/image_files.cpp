// JPEG through libjpeg's compressor and PNG through libpng, with every setting fixed.
#include "image_files.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>  // needs FILE declared first
#include <png.h>
#include <cstring>
#include <strings.h>

namespace {

bool hasPngExtension(const char* path) {
    // Only the last dot counts: "a.png.jpg" is a JPEG, and a name without a dot is one too.
    const char* dot = std::strrchr(path, '.');
    return dot != nullptr && strcasecmp(dot + 1, "png") == 0;
}

// How a library gave up on a picture: errno at that moment (the reason of a failed write) and
// its own words. Its error handler jumps back to the writer, so nothing goes to stderr and the
// process never ends on a full disk.
struct Failure {
    // 0 means that no system call gave a reason; writePicture then falls back on the message.
    int error = 0;
    std::string message;
    std::jmp_buf jump;
};

struct JpegErrors {
    jpeg_error_mgr manager;  // first: libjpeg's pointer to it is a pointer to the whole
    Failure* failure;
};

[[noreturn]] void jpegFailed(j_common_ptr info) {
    // info->err points at the manager member, and this cast back to JpegErrors holds only while
    // that member stays first.
    Failure* failure = reinterpret_cast<JpegErrors*>(info->err)->failure;
    // Read before anything else here, because later calls may change errno.
    failure->error = errno;
    char words[JMSG_LENGTH_MAX];
    info->err->format_message(info, words);
    failure->message = words;
    // libjpeg requires that error_exit does not return. This lands at the setjmp in writeJpeg,
    // which frees the compressor.
    std::longjmp(failure->jump, 1);
}

// libjpeg sends warnings and trace messages here; dropping them keeps stderr quiet while the
// encoding goes on.
void jpegWarning(j_common_ptr, int) {}

bool writeJpeg(std::FILE* file, const Picture& picture, Failure& failure) {
    jpeg_compress_struct info;
    JpegErrors errors;
    // Fills the whole handler table, so the two replacements below have to come after it.
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegFailed;
    errors.manager.emit_message = jpegWarning;
    errors.failure = &failure;
    jpeg_create_compress(&info);
    // setjmp gives 0 on the first pass; a later jump from jpegFailed returns here with 1, and the
    // branch releases what libjpeg allocated.
    if (setjmp(failure.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(picture.width());
    info.image_height = static_cast<JDIMENSION>(picture.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; they also reset the quality and
    // coding choices, so the fixed settings follow.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    info.dct_method = JDCT_ISLOW;
    info.optimize_coding = FALSE;
    jpeg_start_compress(&info, TRUE);
    // jpeg_write_scanlines advances next_scanline itself, which is why the loop has no counter of
    // its own.
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, though the compressor only reads the samples.
        JSAMPROW row = const_cast<JSAMPROW>(picture.pixel(0, static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes the last buffered data and the end marker, so it can still fail and jump back to the
    // setjmp above.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

[[noreturn]] void pngFailed(png_structp png, png_const_charp words) {
    // The pointer is the &failure that writePng handed to png_create_write_struct.
    Failure* failure = static_cast<Failure*>(png_get_error_ptr(png));
    failure->error = errno;
    failure->message = words;
    // Uses the jump buffer inside the png struct, the one writePng sets through png_jmpbuf;
    // failure.jump serves the JPEG side only.
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

bool writePng(std::FILE* file, const Picture& picture, Failure& failure) {
    // Filled before setjmp: a longjmp must not skip a destructor.
    std::vector<png_color> palette;
    for (const auto& entry : picture.palette) palette.push_back({entry[0], entry[1], entry[2]});
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, pngFailed, pngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // One branch cleans up both a failed allocation and a jump from pngFailed. `png` and `info`
    // are set before setjmp and not changed until they are destroyed, so their values still hold
    // after a jump.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    const int type = picture.channels() == 1   ? PNG_COLOR_TYPE_PALETTE
                     : picture.channels() == 4 ? PNG_COLOR_TYPE_RGB_ALPHA
                                               : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width()), static_cast<png_uint_32>(picture.height()), 8,
                 type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (type == PNG_COLOR_TYPE_PALETTE) {
        // The palette has to be in place before png_write_info, which writes it out ahead of the
        // pixels. writePicture has already limited it to 1 to 256 entries.
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_set_compression_level(png, 9);
    // Lets libpng choose a filter for each row; with the compression level this is part of what
    // fixes the output bytes.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_write_info(png, info);
    for (int y = 0; y < picture.height(); ++y) png_write_row(png, picture.pixel(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePicture(const char* path, const Picture& picture, std::string& error) {
    const bool png = hasPngExtension(path);
    // Both checks come before fopen, whose "wb" mode would empty an existing file even for a
    // picture that is then refused.
    if (!png && picture.channels() != 3) {
        error = "a JPEG needs an RGB picture";
        return false;
    }
    // An index is one byte, so it can reach no more than 256 entries.
    if (png && picture.channels() == 1 && (picture.palette.empty() || picture.palette.size() > 256)) {
        error = "a palette picture needs 1 to 256 palette entries";
        return false;
    }
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    errno = 0;  // a failure that no system call made keeps the library's words
    Failure failure;
    const bool written = png ? writePng(file, picture, failure) : writeJpeg(file, picture, failure);
    const bool closed = std::fclose(file) == 0;
    // A failed close supplies the reason only when the encoder succeeded; otherwise the earlier,
    // original error is kept.
    if (written && !closed) failure.error = errno;
    if (written && closed) return true;
    // The system's reason wins over the library's words; the fixed text covers failures that leave
    // neither, such as png_create_write_struct returning null.
    error = failure.error ? std::strerror(failure.error)
            : failure.message.empty() ? std::string("the encoder failed") : failure.message;
    return false;
}

bool writePicture(const char* path, const Picture& picture) {
    std::string error;
    if (writePicture(path, picture, error)) return true;
    std::fprintf(stderr, "%s: %s\n", path, error.c_str());
    return false;
}
