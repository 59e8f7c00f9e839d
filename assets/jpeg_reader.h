// The JPEG image reader: a JPEG file decoded by libjpeg (6b interface) into one buffer of
// 8-bit RGB samples, rows packed without gaps, top row first.
#pragma once

#include <cstdint>
#include <memory>

struct jpeg_decompress_struct;

// A decoded picture. Row r (0 at the top) starts at pixels + r × stride; the number of
// components is stride ÷ width, always 3 (R, G, B) for pictures this reader returns.
// An Image that could not be decoded has width, height and stride 0 and no pixels.
struct Image {
    Image() = default;
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int32_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr;
};

// Reads the JPEG file at path. A file that cannot be opened shows "Unable to load JPG File!"
// captioned with the path and gives nullptr. Any error libjpeg detects once the file is open
// writes libjpeg's message to stderr and ends the process with status 1 (libjpeg's standard
// error manager). A picture refused by decodeJpeg gives an empty Image.
std::unique_ptr<Image> loadJpeg(const char* path);

// Decodes the stream that info's data source delivers into image. Colour and greyscale files
// come out as RGB; CMYK and YCCK files are converted to RGB here (the inverted CMYK that
// Adobe applications write is recognised by its Adobe marker). A picture whose buffer would
// not fit in a 32-bit signed size is refused with a message on stderr and leaves image empty.
void decodeJpeg(jpeg_decompress_struct* info, Image* image);
