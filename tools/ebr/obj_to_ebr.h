// `ebr-tool from-obj` as a library call: a Wavefront OBJ file converted by importObj and written
// as a ".ebr" file, complete or not at all (an OutputFile), for the tool and for demo-player,
// which converts a maker's saved OBJ the same way.
#pragma once

#include "obj_import.h"

#include <string>
#include <vector>

struct ObjToEbr {
    bool ok = false;
    // When !ok: one line naming the file and the reason, or empty when the output file itself
    // refused and has already said why on stderr (prefixed by the caller's tool name). `out`
    // is then as it was.
    std::string error;
    std::vector<std::string> warnings;  // importObj's, each beginning with the OBJ file's name
    size_t parts = 0, vertices = 0, triangles = 0;
};

// Converts `in` into `out` with `options`. `tool` prefixes the lines the output file writes on
// stderr when it cannot be written. Safe to call from a thread of its own.
ObjToEbr convertObjToEbr(const std::string& in, const std::string& out, const ObjImportOptions& options,
                         const char* tool);
