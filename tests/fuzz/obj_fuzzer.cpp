// libFuzzer target for ebr-tool's OBJ importer, reading a model held in memory: any bytes must
// be refused with one line naming the file, or give parts whose triangles name their own
// vertices at finite positions, within the importer's limits on corners and work.
#include "obj_import.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;  // fmemopen takes no empty buffer; the tests cover an empty file
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file) return 0;
    ObjImportOptions options;
    options.center = (data[0] & 1) != 0;
    const ObjImport model = importObj(file, "fuzz.obj", options);
    std::fclose(file);
    if (!model.ok) {
        if (model.error.rfind("fuzz.obj: ", 0) != 0 || !model.parts.empty()) std::abort();
        return 0;
    }
    if (model.parts.empty()) std::abort();
    for (const EbrPart& part : model.parts) {
        if (part.indices.empty() || part.indices.size() % 3 != 0) std::abort();
        for (uint32_t index : part.indices)
            if (index >= part.vertices.size()) std::abort();
        for (const EbrVertex& v : part.vertices)
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) std::abort();
    }
    return 0;
}
