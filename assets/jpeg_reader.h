// The JPEG image reader: a JPEG file decoded by libjpeg (6b interface) into one buffer of
// 8-bit RGB samples, rows packed without gaps, top row first.
#pragma once

#include "picture_limits.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct jpeg_decompress_struct;

// A decoded picture. Row r (0 at the top) starts at pixels + r × stride; the number of
// components is stride ÷ width, always 3 (R, G, B) for pictures this reader returns.
// An Image that could not be decoded has width, height and stride 0 and no pixels.
// The Image owns its pixel buffer (allocated with new[]), as a PngImage does.
struct Image {
    // Back to the empty state, the pixel buffer freed.
    void clear();

    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;
};

// More scans than any real file has (libjpeg's own progressive script uses 10, tuning encoders
// stay far below this). A stream with more is an error: each scan costs a pass over the whole
// picture, so thousands of them would hold start-up for a minute.
constexpr int maxJpegScans = 100;

// Reads the JPEG file at path. A file that cannot be opened, or is not a regular file (a
// directory, a FIFO), shows "Unable to load JPG File!" captioned with the path and gives
// nullptr. Any error libjpeg detects once the file is open, a stream of more than maxJpegScans
// scans included, writes libjpeg's message to stderr and ends the process with status 1
// (libjpeg's standard error manager), after a line "<path>: JPEG file cannot be decoded:".
// The first warning (data that ends early, say) is written after a line "<path>: JPEG file
// damaged; decoded as far as it goes:". A picture that decodeJpeg refuses gives an empty Image.
std::unique_ptr<Image> loadJpeg(const char* path, const PictureLimits& limits = PictureLimits());
// For a program that must outlive a broken file (one that reloads files as a maker saves
// them): from now on loadJpeg decodes as decodeJpegFile does, reading the file as the
// decode goes (never whole); where libjpeg finds an error it writes "<path>: JPEG file cannot
// be decoded: <reason>" on stderr and gives an empty Image instead of ending the process, and
// it writes the first warning as the demo does. The demo never calls it.
void keepRunningOnJpegErrors();

// Decodes the stream that info's data source delivers into image. Colour and greyscale files
// come out as RGB; CMYK and YCCK files are converted to RGB here (the inverted CMYK that
// Adobe applications write is recognised by its Adobe marker).
// A picture outside `limits` (see pictureRefusal) is refused from its header, before any
// sample is decoded: one line "<label>: JPEG picture W x H refused: <reason>" on stderr, and
// image stays empty. A stream of more than maxJpegScans scans is raised as an error through
// info's error manager, like every stream libjpeg cannot decode; the message table for that
// error is added to the manager here.
// If the error manager returns by longjmp, the pixel buffer already belongs to image (freed
// with it, or by image->clear()) and info must be destroyed, not used again.
void decodeJpeg(jpeg_decompress_struct* info, Image* image, const PictureLimits& limits = PictureLimits(),
                const char* label = "JPEG");

constexpr long jpegWorkingMemoryCap = 256L << 20;

// Decodes a JPEG held in memory with decodeJpeg's code, with an error manager that returns here
// instead of ending the process and libjpeg's own working memory capped at
// jpegWorkingMemoryCap. Warnings are not reported. True with a whole picture; false with image
// empty and, when error is not null, the reason: libjpeg's message or the refusal.
// For tools and the fuzzer; the demo itself reads through loadJpeg.
bool decodeJpegBytes(const uint8_t* data, size_t size, Image* image, const PictureLimits& limits = PictureLimits(),
                     std::string* error = nullptr);
// decodeJpegBytes for an open file, read as the decode goes: the same limits, the same
// reasons; and `warning`, when not null, gets libjpeg's first warning (data that ends early,
// say), or stays empty. The caller closes the file.
bool decodeJpegFile(std::FILE* file, Image* image, const PictureLimits& limits, std::string* error,
                    std::string* warning);

// What a decode saw beside the picture, for a tool that tells a maker about a file.
struct JpegFacts {
    int width = 0, height = 0;  // from the header, also for a picture refused or cut short
    int components = 0;         // in the file: 1 grey, 3 colour, 4 CMYK or YCCK
    bool progressive = false;
    // Outside the limits: loadJpeg refuses it with a line and goes on without the picture,
    // where on any other error it ends the process.
    bool refused = false;
    long warnings = 0;         // libjpeg's warnings (damage it decodes past); loadJpeg shows the first
    std::string firstWarning;  // in libjpeg's words, as loadJpeg writes it
};

// loadJpeg's decode of the file at path, through the same stdio source and decodeJpeg's code,
// told in `facts` and `error` instead of written, and never ending the process. True with the
// whole picture. False with image empty and the reason in `error`: the file cannot be opened
// (openRegularFile's words), libjpeg's message where loadJpeg would end the process, or the
// refusal (facts.refused). Working memory is capped as for decodeJpegBytes.
bool checkJpegFile(const char* path, Image* image, const PictureLimits& limits, std::string& error,
                   JpegFacts& facts);
