// The info sub-command: one summary per file, through the reader's report and the mesh
// figures, written as aligned text or as one JSON array. A file that does not begin like an
// ".ebr" file is an error, not a list of the reader's faults; a closed model whose faces all
// point inward is told as a room, which the demo's own room is, not as a fault.
#include "ebr_info.h"

#include "command_line.h"
#include "json_text.h"
#include "mesh.h"
#include "mesh_summary.h"
#include "regular_file.h"

#include <cstdint>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* kProgram = "ebr-tool info";

const char* usage =
    "usage: ebr-tool info [--json] FILE.ebr...\n"
    "  Per file: the parts (number in the file, name, vertices, triangles, closed or not),\n"
    "  the bounding box, the radius about the origin (what the demo turns the model about),\n"
    "  every fault the demo's reader repairs, worded as the demo reports it, and whether a\n"
    "  closed model is a room (every face pointing inward, to be seen from inside). A file\n"
    "  that does not begin like an .ebr file is an error.\n"
    "  --json  one JSON array, an object per file, on standard output\n"
    "  Status: 0 all well-formed, 3 some file has faults, 1 an error, 2 a bad command line.\n";

}  // namespace

// The name is stored before anything can fail, since the error line and the JSON object are both
// built from it. Each failure returns at once with `error` set, and `parts`, the edge counts and
// the bounds then hold no figures to rely on. Callers must test `error` before they use the rest.
EbrFileInfo examineEbrFile(const std::string& path) {
    EbrFileInfo f;
    f.file = path;
    // The first bytes tell an .ebr file from any other; the open says why a path is no file.
    std::FILE* file = openRegularFile(path.c_str(), &f.error);
    if (!file) return f;
    // A file shorter than the buffer is no read error here: n is then the count of bytes that
    // exist, and the check below is given n so that it looks at no byte beyond them.
    uint8_t head[16];
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    f.empty = n == 0;
    if (!startsLikeEbr(head, n)) {
        f.error = "not an .ebr file";
        return f;
    }
    if (!readEbrFile(path.c_str(), f.parts, &f.report)) {
        f.error = "cannot open";  // removed or replaced since the look above
        return f;
    }
    std::vector<const MeshPart*> all;
    for (const auto& part : f.parts) {
        // One entry is pushed for each part, in the order of `parts`, so index p means the same
        // part in both; printText and json rely on that.
        f.openEdges.push_back(openEdges({part.get()}));
        f.triangles += part->triangleCount;
        all.push_back(part.get());
        for (int j = 0; j < part->vertexCount; ++j) {
            const Vec3& p = part->positions[j];
            // The negated test adds 1 for a vertex with any bad coordinate, however many are bad:
            // (NaN, infinity, 0) counts once.
            f.nonFinite += !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        }
    }
    // Counted afresh over all the parts at once, not summed from the per-part counts, so the
    // verdict on the whole is separate from the verdict on each part.
    f.openEdgesOfAll = openEdges(all);
    f.room = isRoom(all);
    if (f.nonFinite > 0)
        f.modelFaults.push_back(std::to_string(f.nonFinite) + " vertex position(s) not finite (NaN or infinity)");
    f.bounds = meshBounds(f.parts);
    return f;
}

namespace {

// A name as readable text: bytes outside printable ASCII shown as \xNN.
std::string printable(const std::string& name) {
    // The backslash is escaped as well, so a \x in the output always starts an escaped byte: the
    // name a\b comes out as a\x5cb. The loop variable is unsigned so that a byte such as 0xc3 is
    // formatted as c3 and not as a sign-extended negative number.
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// What the model is as a whole: nothing, open, closed, or a room.
const char* wholeShape(const EbrFileInfo& f) {
    // This test has to come first: a model without faces has no open edge either, and would
    // otherwise be called closed. json guards its "closed" value in the same way.
    if (f.triangles == 0) return "no faces";
    if (f.openEdgesOfAll != 0) return "open as a whole";
    return f.room ? "closed as a whole, a room: every face points inward, to be seen from inside"
                  : "closed as a whole";
}

void printText(const EbrFileInfo& f) {
    if (f.empty) std::printf("%s: empty file (0 bytes)\n", f.file.c_str());
    else
        std::printf("%s: %zu part(s), %ld vertices, %ld triangles, %s\n", f.file.c_str(), f.parts.size(),
                    f.bounds.vertices, f.triangles, wholeShape(f));
    for (size_t p = 0; p < f.parts.size(); ++p) {
        const MeshPart& part = *f.parts[p];
        // The number shown is the part's record in the file, taken from the report, and not the
        // loop index p.
        std::printf("  part %d \"%s\": %d vertices, %d triangles, ", f.report.partRecords[p],
                    printable(f.report.partNames[p]).c_str(), part.vertexCount, part.triangleCount);
        if (f.openEdges[p] == 0) std::printf("closed\n");
        else std::printf("open along %ld edge(s)\n", f.openEdges[p]);
    }
    if (f.bounds.vertices > 0) {
        const MeshBounds& b = f.bounds;
        std::printf("  bounds: x %g to %g, y %g to %g, z %g to %g; centre (%g, %g, %g)\n", b.low.x, b.high.x,
                    b.low.y, b.high.y, b.low.z, b.high.z, (b.low.x + b.high.x) / 2.0, (b.low.y + b.high.y) / 2.0,
                    (b.low.z + b.high.z) / 2.0);
        // This radius is measured from the origin, not from the centre printed above, so a small
        // model lying far away has a large one.
        std::printf("  radius: %g about the origin\n", b.radius);
    }
    if (!f.report.refused.empty()) std::printf("  %s\n", f.report.refused.c_str());
    for (const std::string& fault : f.report.faults) std::printf("  %s\n", malformedLine(f.file, fault).c_str());
    if (f.report.moreFaults > 0) std::printf("  ... and %ld more fault(s)\n", f.report.moreFaults);
    for (const std::string& fault : f.modelFaults) std::printf("  %s: %s\n", f.file.c_str(), fault.c_str());
}

std::string jsonVec(double x, double y, double z) {
    return "[" + jsonNumber(x) + ", " + jsonNumber(y) + ", " + jsonNumber(z) + "]";
}

// Builds one object without a newline or comma after it; infoCommand adds those. A file with an
// error gets only "file" and "error", so a consumer must look for "error" before it reads other
// keys.
std::string json(const EbrFileInfo& f) {
    std::string o = "  {\"file\": " + jsonString(f.file);
    if (!f.error.empty()) return o + ", \"error\": " + jsonString(f.error) + "}";
    o += ", \"parts\": [";
    for (size_t p = 0; p < f.parts.size(); ++p) {
        o += p ? ",\n    " : "\n    ";
        o += "{\"record\": " + std::to_string(f.report.partRecords[p]) + ", \"name\": " +
             jsonString(f.report.partNames[p]) + ", \"vertices\": " + std::to_string(f.parts[p]->vertexCount) +
             ", \"triangles\": " + std::to_string(f.parts[p]->triangleCount) +
             ", \"closed\": " + (f.openEdges[p] == 0 ? "true" : "false") +
             ", \"openEdges\": " + std::to_string(f.openEdges[p]) + "}";
    }
    o += "],\n   \"empty\": " + std::string(f.empty ? "true" : "false") +
         ", \"vertices\": " + std::to_string(f.bounds.vertices) + ", \"triangles\": " + std::to_string(f.triangles) +
         ", \"closed\": " + (f.triangles > 0 && f.openEdgesOfAll == 0 ? "true" : "false") +
         ", \"room\": " + (f.room ? "true" : "false") +
         ", \"openEdges\": " + std::to_string(f.openEdgesOfAll);
    const MeshBounds& b = f.bounds;
    if (b.vertices > 0) {
        o += ", \"min\": " + jsonVec(b.low.x, b.low.y, b.low.z) + ", \"max\": " + jsonVec(b.high.x, b.high.y, b.high.z) +
             ", \"centre\": " +
             jsonVec((b.low.x + b.high.x) / 2.0, (b.low.y + b.high.y) / 2.0, (b.low.z + b.high.z) / 2.0) +
             ", \"radius\": " + jsonNumber(b.radius);
    } else {
        // The four keys stay present as null when there are no vertices, so an object without an
        // error has them in either case.
        o += ", \"min\": null, \"max\": null, \"centre\": null, \"radius\": null";
    }
    o += ",\n   \"faults\": [";
    for (size_t i = 0; i < f.report.faults.size(); ++i) o += (i ? ", " : "") + jsonString(f.report.faults[i]);
    // The model's faults continue the list begun by the reader's, so the comma is left out only
    // for the very first entry of the joined list. With two reader faults and one model fault, the
    // latter gets a comma; with no reader faults, it does not.
    for (size_t i = 0; i < f.modelFaults.size(); ++i)
        o += (f.report.faults.empty() && i == 0 ? "" : ", ") + jsonString(f.modelFaults[i]);
    o += "], \"moreFaults\": " + std::to_string(f.report.moreFaults);
    o += ", \"nonFinitePositions\": " + std::to_string(f.nonFinite);
    if (!f.report.refused.empty()) o += ", \"refused\": " + jsonString(f.report.refused);
    o += "}";
    return o;
}

}  // namespace

// The options are bound to the fields of `request` by reference and filled in when the command
// line is parsed, so `request` must outlive that parse.
CLI::App* addInfoCommand(CLI::App& tool, InfoRequest& request) {
    CLI::App* command = tool.add_subcommand("info");
    setUpCommand(*command, usage);
    command->add_flag("--json", request.json);
    command->add_option("FILE.ebr", request.files)->required();
    return command;
}

// A file that fails does not stop the run: the remaining files are still examined, and the status
// is settled only after the last one.
int infoCommand(const InfoRequest& request) {
    const std::vector<std::string>& files = request.files;
    const bool asJson = request.json;
    bool anyError = false, anyFault = false;
    if (asJson) std::printf("[\n");
    for (size_t i = 0; i < files.size(); ++i) {
        progress("reading " + files[i]);
        const EbrFileInfo f = examineEbrFile(files[i]);
        progress("");
        if (!f.error.empty()) {
            anyError = true;
            fail(kProgram, f.file + ": " + f.error);
        }
        // Only the reader's faults, a refusal and the model's own faults count here. Open edges or
        // being a room are reported but leave the status alone.
        anyFault = anyFault || !f.report.faults.empty() || !f.report.refused.empty() || !f.modelFaults.empty();
        // In JSON a failed file still gets its object, so the array has one entry per file and the
        // comma depends only on the position. In text mode its error line is all that appears.
        if (asJson) std::printf("%s%s", json(f).c_str(), i + 1 < files.size() ? ",\n" : "\n");
        else if (f.error.empty()) printText(f);
    }
    if (asJson) std::printf("]\n");
    // An error outranks a fault: with one faulty file and one that cannot be opened, the result is
    // kFailure.
    return anyError ? kFailure : anyFault ? kFaultyFile : kSuccess;
}
