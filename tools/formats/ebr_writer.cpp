// ".ebr" encoding: a part count, then per part its head, name, vertices and triangles.
#include "ebr_writer.h"

#include <cstdio>
#include <cstring>

namespace {

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    // Shifting, not copying memory, fixes the order as least significant byte first on any host:
    // 0x102 goes out as 02 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void putF32(std::vector<uint8_t>& out, float value) {
    uint32_t bits;
    // Copies the bit pattern, since reading a float through an integer pointer breaks the aliasing
    // rules. 1.0f becomes 0x3F800000, stored as 00 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    putU32(out, bits);
}

}  // namespace

uint64_t ebrFileBytes(const std::vector<EbrPart>& parts) {
    uint64_t size = 4;
    // These sizes mirror what encodeEbr writes and must change with it: three 4-byte counts, the
    // name's bytes, five floats a vertex, 4 bytes an index. A part "box" with 3 vertices and 3
    // indices takes 12 + 3 + 60 + 12 = 87 bytes, so a file of it alone has 91.
    for (const EbrPart& part : parts) size += 12 + part.name.size() + 20 * part.vertices.size() + 4 * part.indices.size();
    return size;
}

std::vector<uint8_t> encodeEbr(const std::vector<EbrPart>& parts) {
    std::vector<uint8_t> out;
    out.reserve(ebrFileBytes(parts));
    putU32(out, static_cast<uint32_t>(parts.size()));
    for (const EbrPart& part : parts) {
        putU32(out, static_cast<uint32_t>(part.vertices.size()));
        putU32(out, static_cast<uint32_t>(part.indices.size() / 3));
        // The length counts bytes, and no terminator follows the name, so a reader depends on this
        // count to find the first vertex.
        putU32(out, static_cast<uint32_t>(part.name.size()));
        out.insert(out.end(), part.name.begin(), part.name.end());
        for (const EbrVertex& v : part.vertices) {
            putF32(out, v.x);
            putF32(out, v.y);
            putF32(out, v.z);
            putF32(out, v.u);
            putF32(out, v.v);
        }
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            putU32(out, part.indices[i]);
            putU32(out, part.indices[i + 1]);
            putU32(out, part.indices[i + 2]);
        }
    }
    return out;
}

bool writeEbr(const char* path, const std::vector<EbrPart>& parts) {
    std::vector<uint8_t> bytes = encodeEbr(parts);
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // also flushes, so a full disk may show only here.
    return std::fclose(f) == 0 && ok;
}
