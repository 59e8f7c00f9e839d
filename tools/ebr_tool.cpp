// ebr-tool: the ".ebr" mesh format for demo makers. Sub-commands:
//
//   ebr-tool info [--json] FILE.ebr...                         what is inside, and its faults
//   ebr-tool from-obj IN.obj OUT.ebr [--scale S] [--center]    a Wavefront OBJ model converted
//   ebr-tool to-obj IN.ebr OUT.obj                             the way back, normals included
//   ebr-tool preview FILE.ebr OUT.png [--texture F] [--t T] [--fit]
//                                                              drawn as the intro draws b2.ebr
//
// Files are read by the demo's own reader and written by its own writer. Each sub-command has
// --help; an error is one line on stderr and status 1; output files appear complete or not at
// all (written under a temporary name, then renamed).
#include "command_args.h"
#include "ebr_info.h"
#include "ebr_preview.h"
#include "ebr_writer.h"
#include "mesh.h"
#include "obj_export.h"
#include "obj_import.h"
#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char* toolUsage =
    "usage: ebr-tool COMMAND [ARGS]   (ebr-tool COMMAND --help for each)\n"
    "  info [--json] FILE.ebr...                        parts, counts, size, closedness, faults\n"
    "  from-obj IN.obj OUT.ebr [--scale S] [--center]   convert a Wavefront OBJ model\n"
    "  to-obj IN.ebr OUT.obj                            convert back, with the demo's normals\n"
    "  preview FILE.ebr OUT.png [--texture F] [--t T] [--fit]\n"
    "                                                   draw it as the intro draws its model\n";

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

int fromObj(int argc, char** argv) {
    CommandArgs args("from-obj", argc, argv, 2, {"--center"}, {"--scale"});
    int status = 0;
    if (args.ends(fromObjUsage, 2, 2, status)) return status;
    ObjImportOptions options;
    options.center = args.has("--center");
    if (args.values.count("--scale") && (!parseFloat(args.values.at("--scale"), options.scale) || !(options.scale > 0.0f)))
        return fail("from-obj", "--scale needs a positive number, not " + args.values.at("--scale"));
    const std::string in = args.operands[0], out = args.operands[1];
    if (isFolder(out)) return fail("from-obj", out + ": is a folder");
    OutputFile file(out);
    if (!file.ready("ebr-tool from-obj")) return 1;

    progress("reading " + in);
    const ObjImport model = importObj(in.c_str(), options);
    progress("");
    if (!model.ok) return fail("from-obj", model.error);
    for (const std::string& warning : model.warnings) std::fprintf(stderr, "ebr-tool from-obj: warning: %s\n", warning.c_str());

    progress("writing " + out);
    if (!writeEbr(file.temporary().c_str(), model.parts))
        return fail("from-obj", out + ": cannot write: " + std::strerror(errno));
    if (!file.commit("ebr-tool from-obj")) return 1;
    progress("");
    size_t vertices = 0, triangles = 0;
    for (const EbrPart& part : model.parts) {
        vertices += part.vertices.size();
        triangles += part.indices.size() / 3;
    }
    std::printf("%s: %zu part(s), %zu vertices, %zu triangles\n", out.c_str(), model.parts.size(), vertices, triangles);
    return 0;
}

int toObj(int argc, char** argv) {
    CommandArgs args("to-obj", argc, argv, 2, {}, {});
    int status = 0;
    if (args.ends(toObjUsage, 2, 2, status)) return status;
    const std::string in = args.operands[0], out = args.operands[1];
    if (isFolder(in)) return fail("to-obj", in + ": is a folder");
    if (isFolder(out)) return fail("to-obj", out + ": is a folder");
    OutputFile file(out);
    if (!file.ready("ebr-tool to-obj")) return 1;
    progress("reading " + in);
    std::vector<std::unique_ptr<MeshPart>> parts;
    EbrReport report;
    errno = 0;
    if (!readEbrFile(in.c_str(), parts, &report)) return fail("to-obj", in + ": cannot open: " + std::strerror(errno));
    progress("");
    // The faults, as the demo would report them: the file is converted as the demo loads it.
    if (!report.faults.empty()) {
        const long more = static_cast<long>(report.faults.size()) - 1 + report.moreFaults;
        std::fprintf(stderr, "ebr-tool to-obj: warning: %s\n", malformedLine(in, report.faults.front(), more).c_str());
    }
    progress("writing " + out);
    if (!exportObj(file.temporary().c_str(), parts, report.partNames, report.partRecords, in))
        return fail("to-obj", out + ": cannot write: " + std::strerror(errno));
    if (!file.commit("ebr-tool to-obj")) return 1;
    progress("");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "info") return infoCommand(argc, argv, 2);
    if (command == "from-obj") return fromObj(argc, argv);
    if (command == "to-obj") return toObj(argc, argv);
    if (command == "preview") return previewCommand(argc, argv, 2);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(toolUsage, stdout);
        return 0;
    }
    if (command.empty()) {
        std::fputs(toolUsage, stderr);
        return 1;
    }
    std::fprintf(stderr, "ebr-tool: unknown command %s (see ebr-tool --help)\n", command.c_str());
    return 1;
}
