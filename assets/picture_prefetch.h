// JPEG pictures decoded ahead on a thread of their own, so that a program's first work (the
// demo's window) and the decoding overlap; each Texture of such a file takes its picture from
// here instead of reading the file, and shows exactly what it would have shown.
#pragma once

#include "jpeg_reader.h"

#include <memory>
#include <vector>

class PicturePrefetch {
public:
    // Starts decoding, in order, the files among `paths` that a Texture reads as JPEGs (see
    // isPngPath); the others are left to their loader. From now until its destruction this is
    // the prefetch that takePrefetchedPicture draws on; one at a time. Where the C++ library has
    // no threads (the Windows and browser builds) nothing is decoded ahead and every file is
    // read as before.
    explicit PicturePrefetch(const std::vector<const char*>& paths);
    // Stops the decoding after the file at hand and waits for it.
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // Waits for path's decode and hands its picture over, once. Null when path was not asked
    // for or was taken already, and whenever the decode said anything: a file that cannot be
    // opened, damage libjpeg warned about, an error, a picture outside the default limits. The
    // caller then reads the file itself, with its messages in their place.
    std::unique_ptr<Image> take(const char* path);

private:
    // The files, their pictures and the thread that decodes them (none without threads).
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

// The living prefetch's picture of `path` (PicturePrefetch::take), kept only when it is within
// `limits`: null without a prefetch, and for a picture the limits refuse, whose loader then
// gives the refusal itself.
std::unique_ptr<Image> takePrefetchedPicture(const char* path, const PictureLimits& limits);
