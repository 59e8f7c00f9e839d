// Wavefront OBJ models turned into ".ebr" parts, read through tinyobjloader. Each group or
// object with faces becomes a part named after it; polygons, concave ones too, are split into
// triangles between their own corners (see triangulatePolygon); a vertex is one
// (position, texture coordinate) pair of the file, shared by every corner that names the same
// pair, so the demo's smooth normals follow the modeller's own sharing. OBJ normals are not
// kept: the format has none and the demo computes its own.
#pragma once

#include "ebr_writer.h"

#include <cstdio>
#include <string>
#include <vector>

struct ObjImportOptions {
    float scale = 1.0f;   // positions are multiplied by it (positive)
    bool center = false;  // then the bounding box's centre is moved to the origin
};

struct ObjImport {
    bool ok = false;
    // When !ok: one line, beginning with the file's name: a number or index that does not fit
    // (not finite, beyond the file's count or any 32-bit index), text that is not ASCII or
    // UTF-8, a face of more corners than maxPolygonCorners, faces that would cost more than
    // maxTriangulationWork to split into triangles (named by the line of the face at which the
    // budget runs out, before it is split), a result larger than the demo reads
    // (maxEbrFileBytes), no faces (with what the file has instead), or tinyobjloader's own
    // message where it refused the file.
    std::string error;
    // One line per kind of thing left out or repaired, with its count, each beginning with the
    // file's name: materials, normals, lines, points, faces of fewer than three corners,
    // groups without faces, faces that cross themselves or have no area, corners without a
    // texture coordinate (they get (0, 0)).
    std::vector<std::string> warnings;
    std::vector<EbrPart> parts;
};

// OBJ's v axis runs up the picture and the demo's t axis down it (a texture's top row is at
// t = 0), so t = 1 - v; objExport writes v = 1 - t, and a round trip keeps the coordinates.
ObjImport importObj(const char* path, const ObjImportOptions& options = {});
// The same for a file already open for reading, from its start, named `name` in the messages:
// a model held in memory, say (fmemopen). The caller closes the file.
ObjImport importObj(std::FILE* file, const std::string& name, const ObjImportOptions& options = {});
