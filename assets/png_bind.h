// PNG files straight into GL texture objects: pngBind decodes a file with libpng and uploads
// it as one texture, in the manner of the glpng library; decodePng is its GL-free decoder.
#pragma once

#include "picture_limits.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Mipmap modes.
constexpr int PNG_NOMIPMAPS = 0;     // level 0 only
constexpr int PNG_BUILDMIPMAPS = -1;  // a full chain through gluBuild2DMipmaps
// Transparency modes.
constexpr int PNG_ALPHA = -2;  // keep the file's alpha (an alpha channel or a tRNS chunk)
constexpr int PNG_SOLID = -1;  // drop any alpha: always RGB

// What pngBind tells about the file.
struct pngInfo {
    unsigned int Width = 0;   // the picture's size in the file, before any rescaling
    unsigned int Height = 0;
    unsigned int Depth = 0;   // the file's bit depth
    unsigned int Alpha = 0;   // 8 when the upload has an alpha channel, else 0
};

// A decoded picture: 8-bit RGB or RGBA, rows packed without gaps, top row first. It owns its
// pixel buffer (allocated with new[]), as the JPEG reader's Image does.
struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;  // 3 or 4
    int fileDepth = 0;
    std::unique_ptr<uint8_t[]> pixels;  // width × channels × height bytes
};

// Decodes a PNG file held in memory. Every colour type and bit depth (palette, grey,
// grey+alpha, 16-bit, interlaced) is expanded to 8 bits per sample; a tRNS chunk becomes an
// alpha channel. With keepAlpha false any alpha is dropped. When the environment variable
// VIEWING_GAMMA holds a positive number and the file has a gAMA chunk, samples are
// gamma-corrected for that display gamma; otherwise they are passed on unchanged.
// A picture outside `limits` (see pictureRefusal; counted with the channels after expansion)
// is refused from its header, before any sample is decoded, with the line
// "libpng error: picture W x H refused: <reason>". A damaged file returns false after
// libpng's "libpng error: ..." line on stderr, and leaves image empty; nothing leaks. With a
// name, a line "<name>: PNG file not loaded:" comes before libpng's.
// What a decode saw beside the picture, for a tool that tells a maker about a file. Given to
// decodePng, libpng's messages are kept here instead of written.
struct PngFacts {
    std::string error;                  // libpng's message when the file is not loaded
    std::vector<std::string> warnings;  // libpng's warnings, which the demo writes as it loads
    unsigned width = 0, height = 0;     // from the header, also for a picture not loaded
    int colorType = -1;                 // the file's PNG_COLOR_TYPE_..., -1 before the header
    int depth = 0;
    bool interlaced = false;
};

bool decodePng(const uint8_t* data, size_t size, bool keepAlpha, PngImage* image,
               const PictureLimits& limits = PictureLimits(), const char* name = nullptr,
               PngFacts* facts = nullptr);

// A PNG file larger than this is refused unread: twice the byte cap of a decoded picture
// leaves room for any compression of a picture within the limits.
constexpr size_t maxPngFileBytes = 2 * PictureLimits::byteCap;

// Creates a texture name, binds it to GL_TEXTURE_2D, sets both wrap modes to wrapst and the
// filters as given, and uploads the file as RGBA (PNG_ALPHA and the file has alpha) or RGB,
// top row first. Sides that are not powers of two are scaled up to the next power of two.
// Pictures outside textureLimits() are refused as decodePng says. Fills info (when not null)
// once the file is decoded and returns the texture name, or 0 when the file cannot be opened
// (missing, or not a regular file), decoded or accepted; then no texture name is left behind
// and the binding is unchanged. Without a current GL context the file is still read and
// decoded (info filled) but nothing is uploaded and the result is 0.
unsigned int pngBind(const char* file, int mipmap, int trans, pngInfo* info, int wrapst, int minfilter,
                     int magfilter);

// What pngBind makes of the file at path short of the upload (the same read, size cap and
// decode with alpha kept, under `limits`), told in `facts` instead of written. True with the
// picture; false with the reason in facts.error: the file cannot be opened (openRegularFile's
// words), is larger than maxPngFileBytes, or libpng's message.
bool checkPngFile(const char* path, PngImage* image, const PictureLimits& limits, PngFacts& facts);
