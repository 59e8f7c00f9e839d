// loadJpeg and decodeJpeg on libjpeg's decompression interface, standard error manager and
// stdio source; decodeJpegBytes on the memory source and checkJpegFile on the stdio source, both
// with an error manager that returns.
#include "jpeg_reader.h"

#include "message_box.h"
#include "regular_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jpeglib.h>

void Image::clear() {
    pixels.reset();
    stride = width = height = 0;
}

namespace {

// The words before libjpeg's own message, for the demo's reader and the lenient one alike.
#define JPEG_DAMAGED "%s: JPEG file damaged; decoded as far as it goes:"
#define JPEG_UNDECODABLE "%s: JPEG file cannot be decoded:"

// libjpeg's standard error manager with a line naming the file before each message it
// writes: which of several files a message is about shows without guessing.
struct NamedErrors {
    jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to this
    const char* path;
    void (*libjpegOutput)(j_common_ptr);  // the standard manager's writer of one message
};

// The writer that the standard manager's emit_message calls for the first warning.
void namedWarning(j_common_ptr info) {
    const auto* errors = reinterpret_cast<const NamedErrors*>(info->err);
    std::fprintf(stderr, JPEG_DAMAGED "\n", errors->path);
    errors->libjpegOutput(info);
}

// The standard error_exit (message, destroy, exit status 1), named.
void namedError(j_common_ptr info) {
    const auto* errors = reinterpret_cast<const NamedErrors*>(info->err);
    std::fprintf(stderr, JPEG_UNDECODABLE "\n", errors->path);
    errors->libjpegOutput(info);
    jpeg_destroy(info);
    std::exit(EXIT_FAILURE);
}

}  // namespace

namespace {
bool decodeErrorsEndProcess = true;
}

void keepRunningOnJpegErrors() { decodeErrorsEndProcess = false; }

std::unique_ptr<Image> loadJpeg(const char* path, const PictureLimits& limits) {
    FILE* file = openRegularFile(path);
    if (!file) {
        messageBox(nullptr, "Unable to load JPG File!", path);
        return nullptr;
    }
    if (!decodeErrorsEndProcess) {
        auto image = std::make_unique<Image>();
        std::string error, warning;
        if (!decodeJpegFile(file, image.get(), limits, &error, &warning))
            std::fprintf(stderr, JPEG_UNDECODABLE " %s\n", path, error.c_str());
        else if (!warning.empty())  // as the standard manager writes it through namedWarning
            std::fprintf(stderr, JPEG_DAMAGED "\n%s\n", path, warning.c_str());
        std::fclose(file);
        return image;
    }
    jpeg_decompress_struct info;
    NamedErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.path = path;
    errors.libjpegOutput = errors.manager.output_message;
    errors.manager.output_message = namedWarning;
    errors.manager.error_exit = namedError;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    auto image = std::make_unique<Image>();
    decodeJpeg(&info, image.get(), limits, path);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return image;
}

namespace {

// The reader's one message of its own, in libjpeg's add-on message table.
constexpr int tooManyScansCode = 1000;
const char* const addonMessages[] = {"JPEG stream has more than %d scans, more than any real picture"};

// Called by libjpeg between steps of reading the input; stops a stream at its scan past the
// limit, through the error manager.
void watchScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number <= maxJpegScans) return;
    info->err->msg_code = tooManyScansCode;
    info->err->msg_parm.i[0] = maxJpegScans;
    info->err->error_exit(common);
}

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

namespace {

// decodeJpeg without its report: false, with the reason in `reason`, for a refused picture.
bool decodeWithinLimits(jpeg_decompress_struct* info, Image* image, const PictureLimits& limits, char* reason,
                        size_t reasonSize) {
    info->err->addon_message_table = addonMessages;
    info->err->first_addon_message = tooManyScansCode;
    info->err->last_addon_message = tooManyScansCode;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = watchScans;
    info->progress = &progress;

    jpeg_read_header(info, TRUE);
    // Every picture reaches the texture as RGB: libjpeg expands grey itself; CMYK and YCCK
    // come out as CMYK and are converted below.
    bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_calc_output_dimensions(info);

    const int64_t width = info->output_width, height = info->output_height;
    const int components = info->output_components;
    const int64_t decodedStride = width * components;
    // CMYK is decoded at four bytes a pixel before the conversion: the limits apply to what
    // memory must hold.
    bool refused = pictureRefusal(width, height, components, limits, reason, reasonSize) != nullptr;
    if (!refused && components != 3 && components != 4) {
        std::snprintf(reason, reasonSize, "it decodes to %d components a pixel", components);
        refused = true;
    }
    uint8_t* pixels = nullptr;
    if (!refused) {
        // Progressive and multi-scan streams are read whole here, scan by scan under watchScans.
        jpeg_start_decompress(info);
        pixels = new (std::nothrow) uint8_t[static_cast<size_t>(decodedStride * height)];
        if (!pixels) {
            std::snprintf(reason, reasonSize, "out of memory");
            refused = true;
        }
    }
    if (refused) {
        info->progress = nullptr;
        jpeg_abort_decompress(info);
        return false;
    }
    image->pixels.reset(pixels);  // from here the image owns it, also if libjpeg gives up midway
    // The row table lives in libjpeg's pool for this image, released by its end or abort.
    auto rows = static_cast<JSAMPROW*>(
        info->mem->alloc_small(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, sizeof(JSAMPROW) * height));
    for (int64_t r = 0; r < height; ++r) rows[r] = pixels + r * decodedStride;
    JDIMENSION read = 0;
    while (info->output_scanline < info->output_height)
        read += jpeg_read_scanlines(info, rows + read, info->output_height - read);
    jpeg_finish_decompress(info);
    info->progress = nullptr;

    if (cmyk) cmykToRgb(pixels, static_cast<size_t>(width * height), info->saw_Adobe_marker);
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->stride = static_cast<int32_t>(width * 3);
    return true;
}

}  // namespace

void decodeJpeg(jpeg_decompress_struct* info, Image* image, const PictureLimits& limits, const char* label) {
    char reason[160];
    if (!decodeWithinLimits(info, image, limits, reason, sizeof reason))
        std::fprintf(stderr, "%s: JPEG picture %u x %u refused: %s\n", label, info->image_width,
                     info->image_height, reason);
}

namespace {

// libjpeg's error manager with a way back: error_exit keeps the message and jumps to the
// decode's start instead of ending the process.
// Warnings are counted, and the first kept in libjpeg's words, when `facts` is given.
struct ReturningErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
    JpegFacts* facts;
};

void returnToCaller(j_common_ptr info) {
    auto* errors = reinterpret_cast<ReturningErrors*>(info->err);
    errors->manager.format_message(info, errors->message);
    std::longjmp(errors->back, 1);
}

// Trace messages (level 0 and up) are never wanted; warnings (level -1) only for the facts.
void keepWarning(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ReturningErrors*>(info->err);
    if (level >= 0 || !errors->facts) return;
    if (errors->facts->warnings++ == 0) {
        char text[JMSG_LENGTH_MAX];
        errors->manager.format_message(info, text);
        errors->facts->firstWarning = text;
    }
}

// Where the stream comes from: a file when `file` is set, else bytes in memory.
struct JpegSource {
    std::FILE* file;
    const uint8_t* data;
    size_t size;
};

// Everything that must survive the longjmp is in plain records whose addresses were taken
// before setjmp; no C++ object with a destructor lives in this frame.
bool runDecode(jpeg_decompress_struct* info, ReturningErrors* errors, const JpegSource* source, Image* image,
               const PictureLimits* limits) {
    if (setjmp(errors->back)) return false;
    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = jpegWorkingMemoryCap;
    if (source->file) jpeg_stdio_src(info, source->file);
    else jpeg_mem_src(info, source->data, static_cast<unsigned long>(source->size));
    char reason[160];
    if (decodeWithinLimits(info, image, *limits, reason, sizeof reason)) return true;
    std::snprintf(errors->message, sizeof errors->message, "picture %u x %u refused: %s", info->image_width,
                  info->image_height, reason);
    if (errors->facts) errors->facts->refused = true;
    return false;
}

// The decode with the returning error manager, the facts filled when given.
bool decodeReturning(const JpegSource& source, Image* image, const PictureLimits& limits, std::string* error,
                     JpegFacts* facts) {
    image->clear();
    jpeg_decompress_struct info;
    std::memset(&info, 0, sizeof info);
    ReturningErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = returnToCaller;
    errors.manager.emit_message = keepWarning;
    errors.message[0] = '\0';
    errors.facts = facts;
    const bool ok = runDecode(&info, &errors, &source, image, &limits);
    if (facts) {
        facts->width = static_cast<int>(info.image_width);
        facts->height = static_cast<int>(info.image_height);
        facts->components = info.num_components;
        facts->progressive = info.progressive_mode;
    }
    jpeg_destroy_decompress(&info);
    if (!ok) {
        image->clear();
        if (error) *error = errors.message;
    }
    return ok;
}

}  // namespace

bool decodeJpegBytes(const uint8_t* data, size_t size, Image* image, const PictureLimits& limits,
                     std::string* error) {
    if (size == 0 || size > 0xFFFFFFFFu) {
        image->clear();
        if (error) *error = size == 0 ? "Empty input" : "";
        return false;
    }
    return decodeReturning(JpegSource{nullptr, data, size}, image, limits, error, nullptr);
}

bool decodeJpegFile(std::FILE* file, Image* image, const PictureLimits& limits, std::string* error,
                    std::string* warning) {
    JpegFacts facts;
    const bool ok = decodeReturning(JpegSource{file, nullptr, 0}, image, limits, error, &facts);
    if (warning) *warning = facts.firstWarning;
    return ok;
}

bool checkJpegFile(const char* path, Image* image, const PictureLimits& limits, std::string& error,
                   JpegFacts& facts) {
    facts = JpegFacts();
    std::FILE* file = openRegularFile(path, &error);
    if (!file) {
        image->clear();
        return false;
    }
    const bool ok = decodeReturning(JpegSource{file, nullptr, 0}, image, limits, &error, &facts);
    std::fclose(file);
    return ok;
}
