// libFuzzer target for the ".ebr" reader: any bytes, read as a mesh file, must stay within
// bounds and give finite unit normals.
#include "mesh.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The reader reports every malformed input on stderr; the sanitizers write to fd 2 directly.
    if (FILE* sink = std::fopen("/dev/null", "w")) stderr = sink;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::unique_ptr<MeshPart>> parts;
    readEbr(data, size, "fuzz.ebr", parts);
    for (const auto& part : parts) {
        for (int j = 0; j < part->vertexCount; ++j) {
            const Vec3& n = part->normals[j];
            double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
            if (!(std::fabs(length - 1.0) < 1e-3)) std::abort();
        }
        for (int k = 0; k < 3 * part->triangleCount; ++k)
            if (part->indices[k] >= static_cast<uint32_t>(part->vertexCount)) std::abort();
    }
    return 0;
}
