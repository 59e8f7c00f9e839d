// Pixel rows packed without gaps, as the image readers deliver them, between GL and memory.
#pragma once

// For its lifetime GL unpacks (uploads) and packs (reads back, GLU's scaling) pixel rows with
// byte alignment; GL's default of 4 would misread any row whose length is not a multiple of
// 4 bytes. The alignments in force before come back when it goes. Needs a current GL context.
class PackedPixelRows {
public:
    PackedPixelRows();
    ~PackedPixelRows();
    PackedPixelRows(const PackedPixelRows&) = delete;
    PackedPixelRows& operator=(const PackedPixelRows&) = delete;

private:
    int unpackAlignment_ = 4;
    int packAlignment_ = 4;
};
