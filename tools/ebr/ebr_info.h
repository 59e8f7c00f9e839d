// ebr-tool info: what is inside ".ebr" files, read by the demo's own reader — the parts with
// their names and counts, the extent and radius, whether each part is a closed surface, every
// fault the reader repairs, worded as the demo's stderr line, and whether a closed model is a
// room (faces pointing inward, seen from inside) — as text or JSON.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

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
