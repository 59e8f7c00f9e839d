// OBJ text for ".ebr" parts: v, vt and vn lines share one number per vertex, so every face
// corner is i/i/i.
#include "obj_export.h"

#include <cstdio>

namespace {

// Two parts whose names differ only in replaced characters come out with the same group name;
// nothing here makes names unique.
std::string groupName(const std::string& name, int32_t record) {
    if (name.empty()) return "part" + std::to_string(record);
    std::string safe = name;
    for (char& c : safe) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Compared as unsigned so that UTF-8 bytes from 0x80 up are kept; as a negative char they
        // would count as below the space. "left wing#2" becomes "left_wing_2".
        if (u <= ' ' || u == 0x7f || c == '#') c = '_';
    }
    return safe;
}

}  // namespace

// A failure midway leaves a partial file at path, so toObj passes a temporary name and commits it
// only on true.
bool exportObj(const char* path, const std::vector<std::unique_ptr<MeshPart>>& parts,
               const std::vector<std::string>& names, const std::vector<int32_t>& records,
               const std::string& source) {
    FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    // The stream uses this memory until fclose, so it must outlive the stream, and setvbuf has to
    // come before the first write.
    std::vector<char> buffer(1 << 20);
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    std::fprintf(out, "# %s: %zu part(s), written by ebr-tool to-obj\n", source.c_str(), parts.size());
    std::fprintf(out, "# normals are the ones the demo computes at load; texture v = 1 - t\n");
    unsigned long base = 1;  // OBJ numbers vertices from 1 across the whole file
    for (size_t p = 0; p < parts.size(); ++p) {
        const MeshPart& part = *parts[p];
        const int32_t record = p < records.size() ? records[p] : static_cast<int32_t>(p);
        std::fprintf(out, "g %s\n", groupName(p < names.size() ? names[p] : "", record).c_str());
        for (int32_t j = 0; j < part.vertexCount; ++j) {
            const Vec3& v = part.positions[j];
            std::fprintf(out, "v %.9g %.9g %.9g\n", v.x, v.y, v.z);
        }
        for (int32_t j = 0; j < part.vertexCount; ++j)
            std::fprintf(out, "vt %.9g %.9g\n", part.texCoords[2 * j], 1.0f - part.texCoords[2 * j + 1]);
        for (int32_t j = 0; j < part.vertexCount; ++j) {
            const Vec3& n = part.normals[j];
            std::fprintf(out, "vn %.9g %.9g %.9g\n", n.x, n.y, n.z);
        }
        for (int32_t k = 0; k < part.triangleCount; ++k) {
            // Part indices start at 0 in each part: after a first part of 4 vertices base is 5, so
            // the second part's index 0 is written as 5.
            const unsigned long a = base + part.indices[3 * k], b = base + part.indices[3 * k + 1],
                                c = base + part.indices[3 * k + 2];
            std::fprintf(out, "f %lu/%lu/%lu %lu/%lu/%lu %lu/%lu/%lu\n", a, a, a, b, b, b, c, c, c);
        }
        base += static_cast<unsigned long>(part.vertexCount);
    }
    // Read before fclose, which ends the stream; fclose still runs after a failed write, and its
    // own result catches a failing last flush.
    const bool written = !std::ferror(out);
    return std::fclose(out) == 0 && written;
}
