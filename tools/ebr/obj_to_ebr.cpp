// convertObjToEbr: the refusal of a folder, the output file made ready before the long work,
// the conversion, the write and the rename.
#include "obj_to_ebr.h"

#include "ebr_writer.h"
#include "output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

// Each failure returns early with ok still false and the counts at zero; ok and the totals are set
// only once the commit has succeeded.
ObjToEbr convertObjToEbr(const std::string& in, const std::string& out, const ObjImportOptions& options,
                         const char* tool) {
    ObjToEbr result;
    struct stat info;
    // stat follows links, so a link to a folder is refused too, while a path that does not exist
    // yet fails stat and passes.
    if (stat(out.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        result.error = out + ": is a folder";
        return result;
    }
    OutputFile file(out);
    if (!file.ready(tool)) return result;
    const ObjImport model = importObj(in.c_str(), options);
    if (!model.ok) {
        result.error = model.error;
        return result;
    }
    // Copied before the write, so a failed write or commit still returns them.
    result.warnings = model.warnings;
    if (!writeEbr(file.temporary().c_str(), model.parts)) {
        result.error = out + ": cannot write: " + std::strerror(errno);
        return result;
    }
    if (!file.commit(tool)) return result;
    result.ok = true;
    result.parts = model.parts.size();
    for (const EbrPart& part : model.parts) {
        result.vertices += part.vertices.size();
        // Three indices make one triangle: 12 indices add 4.
        result.triangles += part.indices.size() / 3;
    }
    return result;
}
