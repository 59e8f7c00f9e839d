// The hostile data files, made with libjpeg's and libpng's writers and patched where a header
// must claim what no small file could hold.
#include "hostile_files.h"

#include "image_files.h"

#include <png.h>

#include <sys/stat.h>

namespace {

// The offset of the first marker FF <code> at or after `from`, or the size when there is none.
size_t findMarker(const std::vector<uint8_t>& bytes, uint8_t code, size_t from = 2) {
    // The bound needs both bytes of the marker to be present, so a `from` at or past the end also
    // yields the size.
    for (size_t i = from; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == code) return i;
    return bytes.size();
}

// libpng's write callback: the io pointer is the output vector given to png_set_write_fn.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered here, but a null flush callback would make libpng use its default, which
// takes the io pointer for a FILE*.
void noFlush(png_structp) {}

}  // namespace

// Encodes a real 16 × 16 picture and overwrites only the size in its frame header, so the file
// stays small whatever it claims. Each side must fit in 16 bits; higher bits are dropped.
std::vector<uint8_t> jpegClaimingSize(int width, int height, bool progressive) {
    const uint8_t grey[3] = {128, 128, 128};
    std::vector<uint8_t> bytes = encodeJpeg(16, 16, 3, twoBands(16, 16, 8, grey, grey), progressive);
    // The frame header: FF C0 (baseline) or FF C2 (progressive), length, precision, then the
    // height and width as big-endian 16-bit numbers.
    size_t sof = findMarker(bytes, progressive ? 0xC2 : 0xC0);
    // Also covers a missing marker, since findMarker then returns the size.
    if (sof + 9 > bytes.size()) return {};
    // A height of 27000 (0x6978) is stored as 69 78, a width of 26000 (0x6590) as 65 90.
    bytes[sof + 5] = static_cast<uint8_t>(height >> 8);
    bytes[sof + 6] = static_cast<uint8_t>(height);
    bytes[sof + 7] = static_cast<uint8_t>(width >> 8);
    bytes[sof + 8] = static_cast<uint8_t>(width);
    return bytes;
}

std::vector<uint8_t> jpegWithScans(int scans) {
    const uint8_t red[3] = {200, 30, 30}, blue[3] = {20, 40, 220};
    std::vector<uint8_t> bytes = encodeJpeg(16, 16, 3, twoBands(16, 16, 8, red, blue), true);
    // Count the scans and find the last one with the Huffman tables written just before it;
    // repeating that stretch before the end marker adds whole scans (libjpeg warns about the
    // repeated refinement and decodes on).
    int count = 0;
    size_t last = 0, previous = 0;
    // Searching on from at + 2 steps past the marker just found. `previous` trails `last` by one
    // scan and stays 0 when there is only one.
    for (size_t at = findMarker(bytes, 0xDA); at < bytes.size(); at = findMarker(bytes, 0xDA, at + 2)) {
        previous = last;
        last = at;
        ++count;
    }
    // Inside scan data an FF byte is followed by 00 or a restart code, so the first FF D9 after
    // the last scan header ends the picture.
    const size_t eoi = findMarker(bytes, 0xD9, last);
    if (count == 0 || eoi >= bytes.size()) return {};
    size_t start = last;
    // Tables count only when they lie between the last two scan headers; they are then copied with
    // the scan that decodes with them. Otherwise the copy begins at the scan header itself.
    size_t tables = findMarker(bytes, 0xC4, previous + 2);
    if (tables < last) start = tables;
    const std::vector<uint8_t> scan(bytes.begin() + start, bytes.begin() + eoi);
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + eoi);
    // The scans already present count towards the total: with 10 of them, asking for 20000 appends
    // 19990 copies. Asking for no more than are present appends none.
    for (int i = count; i < scans; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

std::vector<uint8_t> plainPng(int width, int height) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Both vectors are built before setjmp: libpng reports errors by longjmp, which must not jump
    // over the destructors of objects created later.
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3, 90);
    // Reached a second time, with a non-zero value, when a libpng call below fails; the partial
    // output is then dropped.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The same row serves the whole picture, so 9000 × 9000 needs a 27000-byte buffer instead of
    // 243 MB.
    for (int r = 0; r < height; ++r) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> ebrOfEmptyParts(int parts) {
    // Widened before multiplying, so the product is not computed in int. Everything after the
    // count stays zero.
    std::vector<uint8_t> bytes(4 + 12 * static_cast<size_t>(parts), 0);
    // The part count is little-endian: 1000000 (0x000F4240) becomes 40 42 0F 00.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(parts) >> (8 * i));
    return bytes;
}

// The table is built on the first call and lives until the program ends, so references into it
// stay valid. It holds functions rather than bytes, so a file's contents are made only when it is
// placed.
const std::vector<HostileFile>& hostileFiles() {
    // The sizes in the messages come from sides rounded up to powers of two at three bytes a
    // pixel: 9000 becomes 16384, and 16384 × 16384 × 3 = 805306368.
    static const std::vector<HostileFile> files = {
        {"JPEG header claiming 26000 x 27000", "current2.jpg", HostileFile::Bytes,
         [] { return jpegClaimingSize(26000, 27000, false); }, false,
         "current2.jpg: JPEG picture 26000 x 27000 refused: its sides round up to 32768 x 32768"},
        {"its progressive twin", "blue.jpg", HostileFile::Bytes, [] { return jpegClaimingSize(26000, 27000, true); },
         false, "blue.jpg: JPEG picture 26000 x 27000 refused: its sides round up to 32768 x 32768"},
        {"JPEG header claiming 16384 x 16384", "texture.jpg", HostileFile::Bytes,
         [] { return jpegClaimingSize(16384, 16384, false); }, false,
         "texture.jpg: JPEG picture 16384 x 16384 refused: as a 16384 x 16384 texture it takes 805306368 bytes"},
        {"9000 x 9000 PNG", "red.png", HostileFile::Bytes, [] { return plainPng(9000, 9000); }, false,
         "libpng error: picture 9000 x 9000 refused: as a 16384 x 16384 texture it takes 805306368 bytes"},
        {"progressive JPEG of 20000 scans", "macgyver.jpg", HostileFile::Bytes, [] { return jpegWithScans(20000); },
         true, "JPEG stream has more than 100 scans"},
        {"1 000 000 empty mesh parts", "b2.ebr", HostileFile::Bytes, [] { return ebrOfEmptyParts(1000000); }, false,
         ""},
        {"FIFO for a mesh", "okube.ebr", HostileFile::Fifo, nullptr, false, "okube.ebr: Error: .ebr file not found"},
        {"FIFO for a JPEG", "tvshop.jpg", HostileFile::Fifo, nullptr, false, "tvshop.jpg: Unable to load JPG File!"},
        {"FIFO for a PNG", "star.png", HostileFile::Fifo, nullptr, false, ""},
        {"FIFO for the music", "long.ogg", HostileFile::Fifo, nullptr, false, "BASS: BASS error, file not found?"},
        {"folder for a mesh", "smult.ebr", HostileFile::Folder, nullptr, false,
         "smult.ebr: Error: .ebr file not found"},
        {"folder for a JPEG", "current2.jpg", HostileFile::Folder, nullptr, false,
         "current2.jpg: Unable to load JPG File!"},
    };
    return files;
}

// For a FIFO or a folder, `path` must not exist yet, as mkfifo and mkdir fail on an existing name.
bool placeHostileFile(const HostileFile& file, const std::string& path) {
    switch (file.kind) {
        case HostileFile::Fifo: return mkfifo(path.c_str(), 0600) == 0;
        case HostileFile::Folder: return mkdir(path.c_str(), 0700) == 0;
        // Only this branch calls `make`, which is null for the other kinds.
        default: return writeBytes(path, file.make());
    }
}
