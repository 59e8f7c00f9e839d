// Wavefront OBJ models turned into ".ebr" parts, read through tinyobjloader. Each group or
// object with faces becomes a part named after it; polygons are triangulated; a vertex is one
// (position, texture coordinate) pair of the file, shared by every corner that names the same
// pair, so the demo's smooth normals follow the modeller's own sharing. OBJ normals are not
// kept: the format has none and the demo computes its own.
#pragma once

#include "ebr_writer.h"

#include <string>
#include <vector>

struct ObjImportOptions {
    float scale = 1.0f;   // positions are multiplied by it (positive)
    bool center = false;  // then the bounding box's centre is moved to the origin
};

struct ObjImport {
    bool ok = false;
    // When !ok: one line, tinyobjloader's own message where it refused the file.
    std::string error;
    // tinyobjloader's warnings, and ours: corners without a texture coordinate (they get
    // (0, 0)), groups without faces (left out).
    std::vector<std::string> warnings;
    std::vector<EbrPart> parts;
};

// OBJ's v axis runs up the picture and the demo's t axis down it (a texture's top row is at
// t = 0), so t = 1 - v; objExport writes v = 1 - t, and a round trip keeps the coordinates.
ObjImport importObj(const char* path, const ObjImportOptions& options = {});
