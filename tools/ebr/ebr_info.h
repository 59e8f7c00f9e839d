// ebr-tool info: what is inside ".ebr" files, read by the demo's own reader — the parts with
// their names and counts, the extent and radius, whether each part is a closed surface, every
// fault the reader repairs, worded as the demo's stderr line, and whether a closed model is a
// room (faces pointing inward, seen from inside) — as text or JSON.
#pragma once

#include "mesh.h"
#include "mesh_summary.h"

#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

// One file as info examines it; demo-check examines the demo's models by it too.
struct EbrFileInfo {
    std::string file;
    // The file could not be read ("is a folder", "cannot open: ...": regular_file's words), or
    // "not an .ebr file": its first part asks for more than the file holds (see startsLikeEbr),
    // so the demo's reader keeps no part of it.
    std::string error;
    bool empty = false;  // the file has no bytes at all
    bool room = false;   // closed and facing inward as a whole: see isRoom
    std::vector<std::unique_ptr<MeshPart>> parts;
    EbrReport report;
    std::vector<long> openEdges;  // per part
    long openEdgesOfAll = 0;      // of the parts taken together
    MeshBounds bounds;
    long triangles = 0;
    // Faults of the model as a whole, beyond the reader's repairs: positions that are not
    // finite.
    std::vector<std::string> modelFaults;
    long nonFinite = 0;  // vertices whose position is NaN or infinite: the model cannot be placed
};

// Reads the file at `path` with the demo's reader and works out the figures above.
EbrFileInfo examineEbrFile(const std::string& path);

// What info is asked to examine.
struct InfoRequest {
    bool json = false;
    std::vector<std::string> files;
};

// Declares `ebr-tool info` on `tool`, read into `request`.
CLI::App* addInfoCommand(CLI::App& tool, InfoRequest& request);

// Status kSuccess when every file is well-formed, kFaultyFile when a file has faults (it was
// still read, as the demo would read it), kFailure when a file cannot be opened or does not
// begin like an ".ebr" file.
int infoCommand(const InfoRequest& request);
