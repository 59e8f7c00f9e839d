// pngBind and decodePng on libpng: every PNG expanded to 8-bit RGB(A), scaled to power-of-two
// sides with GLU and uploaded as one texture.
#include "png_bind.h"

#include "packed_pixel_rows.h"
#include "regular_file.h"
#include "os_api.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace {

// Everything a decode holds, in one plain record: libpng may longjmp out of any of its calls,
// so the decode keeps no C++ object with a destructor; decodePng takes the two buffers over
// from this record once the decode has ended, either way.
// Its address is libpng's io pointer, so every store to it is in memory before libpng runs.
struct Decode {
    png_structp png;
    png_infop info;
    const uint8_t* data;
    size_t size;
    size_t at;
    bool keepAlpha;
    const PictureLimits* limits;
    uint8_t* pixels;
    png_bytep* rows;
    png_uint_32 width, height;
    int channels, fileDepth;
    const char* name;  // the file's, for the line before libpng's message; may be null
    PngFacts* facts;   // where libpng's messages go instead of stderr; may be null
};

// libpng's own error line, after a line naming the file (two pictures refused in one run can
// be told apart); then back to runDecode, as libpng's default handler would go.
void onPngError(png_structp png, png_const_charp message) {
    const Decode* d = static_cast<const Decode*>(png_get_error_ptr(png));
    if (d && d->facts) {
        d->facts->error = message;
    } else {
        if (d && d->name) std::fprintf(stderr, "%s: PNG file not loaded:\n", d->name);
        std::fprintf(stderr, "libpng error: %s\n", message);
    }
    png_longjmp(png, 1);
}

// libpng's own warning line, or the facts' list when they are asked for.
void onPngWarning(png_structp png, png_const_charp message) {
    const Decode* d = static_cast<const Decode*>(png_get_error_ptr(png));
    if (d && d->facts) d->facts->warnings.push_back(message);
    else std::fprintf(stderr, "libpng warning: %s\n", message);
}

void readBytes(png_structp png, png_bytep out, png_size_t count) {
    Decode* d = static_cast<Decode*>(png_get_io_ptr(png));
    if (count > d->size - d->at) png_error(png, "Read Error: file ends early");
    std::memcpy(out, d->data + d->at, count);
    d->at += count;
}

// The display gamma from VIEWING_GAMMA, or 0 when it is unset or not a positive number.
double viewingGamma() {
    const char* text = std::getenv("VIEWING_GAMMA");
    if (!text) return 0.0;
    char* end = nullptr;
    double g = std::strtod(text, &end);
    if (end == text || !std::isfinite(g) || g <= 0.0 || g > 100.0) return 0.0;
    return g;
}

// The decode proper; any libpng error longjmps back to runDecode.
void decodeBody(Decode* d) {
    png_structp png = d->png;
    png_infop info = d->info;
    png_set_read_fn(png, d, readBytes);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    d->fileDepth = depth;
    if (d->facts) {
        d->facts->width = width;
        d->facts->height = height;
        d->facts->colorType = colorType;
        d->facts->depth = depth;
        d->facts->interlaced = interlace != PNG_INTERLACE_NONE;
    }

    // Gamma correction only when both sides are known: the display's from VIEWING_GAMMA and
    // the file's from its gAMA chunk. A 16-bit file is then corrected at 16 bits and cut to 8
    // here afterwards: cut first, its darkest tones would all be 0 before the correction.
    double fileGamma = 0.0;
    const double screen = viewingGamma();
    const bool gamma = screen > 0.0 && png_get_gAMA(png, info, &fileGamma) && fileGamma > 0.0;
    const bool wide = depth == 16 && gamma;

    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // A grey or colour tRNS value outside the file's sample range matches no pixel: ignored,
    // as libpng's own readers ignore it (expanded, a 1-bit value of 255 would hit white).
    png_bytep paletteAlpha = nullptr;
    int transCount = 0;
    png_color_16p transColour = nullptr;
    if (png_get_tRNS(png, info, &paletteAlpha, &transCount, &transColour)) {
        const unsigned top = depth < 16 ? (1u << depth) - 1 : 0xffffu;
        const bool outside = transColour &&
                             ((colorType == PNG_COLOR_TYPE_GRAY && transColour->gray > top) ||
                              (colorType == PNG_COLOR_TYPE_RGB &&
                               (transColour->red > top || transColour->green > top || transColour->blue > top)));
        if (!outside) png_set_tRNS_to_alpha(png);
    }
    if (depth == 16 && !wide) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!d->keepAlpha) png_set_strip_alpha(png);
    if (gamma) png_set_gamma(png, screen, fileGamma);

    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    int channels = png_get_channels(png, info);
    const size_t sampleBytes = wide ? 2 : 1;
    size_t rowBytes = png_get_rowbytes(png, info);
    if ((channels != 3 && channels != 4) || png_get_bit_depth(png, info) != 8 * sampleBytes ||
        rowBytes != static_cast<size_t>(width) * channels * sampleBytes)
        png_error(png, "unexpected layout after expansion");
    // Refused from the header, before any sample is decoded; png_error copies the text.
    char reason[160], message[220];
    if (pictureRefusal(width, height, channels, *d->limits, reason, sizeof reason)) {
        std::snprintf(message, sizeof message, "picture %u x %u refused: %s", static_cast<unsigned>(width),
                      static_cast<unsigned>(height), reason);
        png_error(png, message);
    }

    d->pixels = new (std::nothrow) uint8_t[rowBytes * height];
    d->rows = new (std::nothrow) png_bytep[height];
    if (!d->pixels || !d->rows) png_error(png, "out of memory");
    for (png_uint_32 r = 0; r < height; ++r) d->rows[r] = d->pixels + r * rowBytes;
    png_read_image(png, d->rows);
    png_read_end(png, nullptr);
    // 16-bit samples, most significant byte first, to their high byte as png_set_strip_16
    // would: front to back in place, a write never passing the next read.
    if (wide) {
        const size_t samples = static_cast<size_t>(width) * channels * height;
        for (size_t i = 0; i < samples; ++i) d->pixels[i] = d->pixels[2 * i];
    }

    d->width = width;
    d->height = height;
    d->channels = channels;
}

bool runDecode(Decode* d) {
    if (setjmp(png_jmpbuf(d->png))) return false;
    decodeBody(d);
    return true;
}

}  // namespace

bool decodePng(const uint8_t* data, size_t size, bool keepAlpha, PngImage* image, const PictureLimits& limits,
               const char* name, PngFacts* facts) {
    Decode d{};
    d.data = data;
    d.size = size;
    d.keepAlpha = keepAlpha;
    d.limits = &limits;
    d.name = name;
    d.facts = facts;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, onPngError, onPngWarning);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    const bool ok = d.info && runDecode(&d);
    std::unique_ptr<uint8_t[]> pixels(d.pixels);
    const std::unique_ptr<png_bytep[]> rows(d.rows);
    png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
    if (!ok) return false;
    image->pixels = std::move(pixels);
    image->width = d.width;
    image->height = d.height;
    image->channels = d.channels;
    image->fileDepth = d.fileDepth;
    return true;
}

namespace {

enum class PngRead { Whole, CannotOpen, TooLarge };

// The whole file in `bytes` (its size in `got`), but never more of it than a picture within
// the limits needs. Otherwise the reason in `refusal`: openRegularFile's, or the file's size.
PngRead readPngFile(const char* file, std::vector<uint8_t>& bytes, size_t& got, std::string& refusal) {
    FILE* f = openRegularFile(file, &refusal);
    if (!f) return PngRead::CannotOpen;
    got = 0;
    for (;;) {
        bytes.resize(got + (1 << 16));
        size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, f);
        got += n;
        if (n == 0 || got > maxPngFileBytes) break;
    }
    std::fclose(f);
    if (got <= maxPngFileBytes) return PngRead::Whole;
    refusal = "PNG file refused: larger than " + std::to_string(maxPngFileBytes) + " bytes";
    return PngRead::TooLarge;
}

}  // namespace

bool checkPngFile(const char* path, PngImage* image, const PictureLimits& limits, PngFacts& facts) {
    facts = PngFacts();
    std::vector<uint8_t> bytes;
    size_t got = 0;
    if (readPngFile(path, bytes, got, facts.error) != PngRead::Whole) return false;
    return decodePng(bytes.data(), got, true, image, limits, path, &facts);
}

unsigned int pngBind(const char* file, int mipmap, int trans, pngInfo* info, int wrapst, int minfilter,
                     int magfilter) {
    std::vector<uint8_t> bytes;
    size_t got = 0;
    std::string refusal;
    const PngRead read = readPngFile(file, bytes, got, refusal);
    // A file that cannot be opened goes without a word, as a missing one always has.
    if (read == PngRead::TooLarge) std::fprintf(stderr, "%s: %s\n", file, refusal.c_str());
    if (read != PngRead::Whole) return 0;

    const PictureLimits limits = textureLimits();
    PngImage image;
    if (!decodePng(bytes.data(), got, trans == PNG_ALPHA, &image, limits, file)) return 0;
    bytes = std::vector<uint8_t>();
    if (info) {
        info->Width = image.width;
        info->Height = image.height;
        info->Depth = static_cast<unsigned>(image.fileDepth);
        info->Alpha = image.channels == 4 ? 8 : 0;
    }
    // Read and decoded, but with no GL context there is nothing to upload to.
    if (!wglGetCurrentContext()) return 0;

    const GLenum format = image.channels == 4 ? GL_RGBA : GL_RGB;

    const PackedPixelRows packedRows;

    // decodePng has refused any picture whose rounded sides pass the limits.
    const int width = static_cast<int>(roundUpToPowerOfTwo(image.width));
    const int height = static_cast<int>(roundUpToPowerOfTwo(image.height));
    const uint8_t* upload = image.pixels.get();
    std::vector<uint8_t> scaled;
    if (width != static_cast<int>(image.width) || height != static_cast<int>(image.height)) {
        scaled.resize(static_cast<size_t>(width) * height * image.channels);
        if (gluScaleImage(format, static_cast<GLint>(image.width), static_cast<GLint>(image.height),
                          GL_UNSIGNED_BYTE, image.pixels.get(), width, height, GL_UNSIGNED_BYTE, scaled.data()) != 0) {
            std::fprintf(stderr, "%s: cannot scale %ux%u picture to %dx%d\n", file, image.width, image.height,
                         width, height);
            return 0;
        }
        upload = scaled.data();
    }

    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapst);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapst);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minfilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magfilter);
    if (mipmap == PNG_NOMIPMAPS)
        glTexImage2D(GL_TEXTURE_2D, 0, image.channels, width, height, 0, format, GL_UNSIGNED_BYTE, upload);
    else
        gluBuild2DMipmaps(GL_TEXTURE_2D, image.channels, width, height, format, GL_UNSIGNED_BYTE, upload);
    return name;
}
