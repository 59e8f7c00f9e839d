// ebr-tool: the ".ebr" mesh format for demo makers. Sub-commands:
//
//   ebr-tool info [--json] FILE.ebr...                         what is inside, and its faults
//   ebr-tool from-obj IN.obj OUT.ebr [--scale S] [--center]    a Wavefront OBJ model converted
//   ebr-tool to-obj IN.ebr OUT.obj                             the way back, normals included
//   ebr-tool preview FILE.ebr OUT.png [--texture F] [--t T] [--fit]
//                                                              drawn as the intro draws b2.ebr
//
// Files are read by the demo's own reader and written by its own writer. Each sub-command has
// --help; an error is one line on stderr, with status 1 (2 for a bad command line); output files
// appear complete or not at all (written under a temporary name, then renamed).
#include "command_line.h"
#include "ebr_info.h"
#include "ebr_preview.h"
#include "large_page_heap.h"
#include "mesh.h"
#include "obj_export.h"
#include "obj_import.h"
#include "obj_to_ebr.h"
#include "output_file.h"
#include "regular_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char* kFromObj = "ebr-tool from-obj";
const char* kToObj = "ebr-tool to-obj";

const char* toolUsage =
    "usage: ebr-tool COMMAND [ARGS]   (ebr-tool COMMAND --help for each)\n"
    "  info [--json] FILE.ebr...                        parts, counts, size, closedness, faults\n"
    "  from-obj IN.obj OUT.ebr [--scale S] [--center]   convert a Wavefront OBJ model\n"
    "  to-obj IN.ebr OUT.obj                            convert back, with the demo's normals\n"
    "  preview FILE.ebr OUT.png [--texture F] [--t T] [--fit]\n"
    "                                                   draw it as the intro draws its model\n"
    "  Status: 0 success, 1 a failure, 2 a bad command line, 3 info found faults.\n";

const char* fromObjUsage =
    "usage: ebr-tool from-obj IN.obj OUT.ebr [--scale S] [--center]\n"
    "  Each group or object with faces becomes a part named after it; polygons are split into\n"
    "  triangles; a vertex is one (position, texture coordinate) pair of the file, shared by\n"
    "  every face that names the pair. OBJ normals are not kept: the demo computes its own.\n"
    "  A corner without a texture coordinate gets (0, 0), with a warning. The texture's v axis\n"
    "  is turned to the demo's (t = 1 - v).\n"
    "  --scale S  multiply every position by S (> 0)\n"
    "  --center   move the centre of the bounding box to the origin, which the demo turns the\n"
    "             model about\n";

const char* toObjUsage =
    "usage: ebr-tool to-obj IN.ebr OUT.obj\n"
    "  Writes the mesh as the demo loads it (faults repaired as the demo repairs them): per\n"
    "  part one group with its positions, texture coordinates (v = 1 - t) and the normals the\n"
    "  demo computes.\n";

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

struct FromObjRequest {
    std::string in, out;
    ObjImportOptions options;
};

CLI::App* addFromObjCommand(CLI::App& tool, FromObjRequest& request) {
    CLI::App* command = tool.add_subcommand("from-obj");
    setUpCommand(*command, fromObjUsage);
    command->add_option("IN.obj", request.in)->required();
    command->add_option("OUT.ebr", request.out)->required();
    // Positive as the float it is kept in: 1e-50 is not.
    command->add_option("--scale", request.options.scale)->check(numberCheck("a positive number", [](double s) {
        return static_cast<float>(s) > 0.0f;
    }));
    command->add_flag("--center", request.options.center);
    return command;
}

int fromObj(const FromObjRequest& request) {
    progress("converting " + request.in);
    // What the conversion holds grows with the file, to about three times its size.
    struct stat info;
    if (stat(request.in.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        reserveLargePageHeap(3 * static_cast<size_t>(info.st_size));
    const ObjToEbr converted = convertObjToEbr(request.in, request.out, request.options, kFromObj);
    progress("");
    for (const std::string& warning : converted.warnings)
        std::fprintf(stderr, "ebr-tool from-obj: warning: %s\n", warning.c_str());
    if (!converted.ok) return converted.error.empty() ? kFailure : fail(kFromObj, converted.error);
    std::printf("%s: %zu part(s), %zu vertices, %zu triangles\n", request.out.c_str(), converted.parts,
                converted.vertices, converted.triangles);
    return kSuccess;
}

struct ToObjRequest {
    std::string in, out;
};

CLI::App* addToObjCommand(CLI::App& tool, ToObjRequest& request) {
    CLI::App* command = tool.add_subcommand("to-obj");
    setUpCommand(*command, toObjUsage);
    command->add_option("IN.ebr", request.in)->required();
    command->add_option("OUT.obj", request.out)->required();
    return command;
}

int toObj(const ToObjRequest& request) {
    const std::string& in = request.in;
    const std::string& out = request.out;
    const std::string refusal = regularFileRefusal(in.c_str());
    if (!refusal.empty()) return fail(kToObj, in + ": " + refusal);
    if (isFolder(out)) return fail(kToObj, out + ": is a folder");
    OutputFile file(out);
    if (!file.ready(kToObj)) return kFailure;
    progress("reading " + in);
    std::vector<std::unique_ptr<MeshPart>> parts;
    EbrReport report;
    // Looked at above: only a file removed or replaced since is not read.
    if (!readEbrFile(in.c_str(), parts, &report)) return fail(kToObj, in + ": cannot open");
    progress("");
    // The faults, as the demo would report them: the file is converted as the demo loads it.
    if (!report.faults.empty()) {
        const long more = static_cast<long>(report.faults.size()) - 1 + report.moreFaults;
        std::fprintf(stderr, "ebr-tool to-obj: warning: %s\n", malformedLine(in, report.faults.front(), more).c_str());
    }
    progress("writing " + out);
    if (!exportObj(file.temporary().c_str(), parts, report.partNames, report.partRecords, in))
        return fail(kToObj, out + ": cannot write: " + std::strerror(errno));
    if (!file.commit(kToObj)) return kFailure;
    progress("");
    return kSuccess;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("", "ebr-tool");
    setUpCommand(app, toolUsage);
    app.require_subcommand(0, 1);
    InfoRequest info;
    FromObjRequest fromObjRequest;
    ToObjRequest toObjRequest;
    PreviewRequest preview;
    const CLI::App* infoCommandLine = addInfoCommand(app, info);
    const CLI::App* fromObjCommandLine = addFromObjCommand(app, fromObjRequest);
    const CLI::App* toObjCommandLine = addToObjCommand(app, toObjRequest);
    const CLI::App* previewCommandLine = addPreviewCommand(app, preview);
    CLI::App* help = app.add_subcommand("help");  // "ebr-tool help" as "ebr-tool --help"
    setUpCommand(*help, toolUsage);
    int status = kSuccess;
    if (endsAtParse(parseCommandLine(app, argc, argv), status)) return status;
    if (infoCommandLine->parsed()) return infoCommand(info);
    if (fromObjCommandLine->parsed()) return fromObj(fromObjRequest);
    if (toObjCommandLine->parsed()) return toObj(toObjRequest);
    if (previewCommandLine->parsed()) return previewCommand(preview);
    if (help->parsed()) {
        std::fputs(toolUsage, stdout);
        return kSuccess;
    }
    return usageError("ebr-tool", "no command given");
}
