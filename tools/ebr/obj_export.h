// A loaded ".ebr" mesh written as a Wavefront OBJ file, so that a modelling program can open
// it: per part its positions, texture coordinates and the normals the demo computed, as one
// group named after the part.
#pragma once

#include "mesh.h"

#include <string>
#include <vector>

// Writes parts (as the reader kept them) with their names (one per part; an empty name
// becomes "part<record>", and characters that would end or split an OBJ name become '_').
// Numbers have nine significant digits, which give back the same float; t becomes v = 1 - t
// (see obj_import.h). `source` goes into the header comment. False when the file cannot be
// written completely.
bool exportObj(const char* path, const std::vector<std::unique_ptr<MeshPart>>& parts,
               const std::vector<std::string>& names, const std::vector<int32_t>& records,
               const std::string& source);
