// ebr-tool run as a demo maker runs it: OBJ in and out, info on good and broken files, and a
// preview read back pixel by pixel.
#include "demo_process.h"
#include "ebr_writer.h"
#include "mesh.h"
#include "monotonic_clock.h"
#include "obj_import.h"
#include "png_bind.h"
#include "polygon_triangulation.h"
#include "scratch_dir.h"
#include "test_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using ToolRun = ProgramRun;

// Runs ebr-tool with `args` (words between single spaces) in `folder`.
ToolRun runTool(const ScratchDir& dir, const std::string& args, const std::string& folder = "") {
    return runInFolder(dir, folder.empty() ? dir.dir() : folder, EBR_TOOL, words(args));
}

// A band of four quads around a square ring, its texture wrapping once so that the first
// column of positions is also the last, with u = 0 and u = 1 (a seam); and a square cap on
// the band's top, with texture coordinates of its own. Offset from the origin.
const char* bandAndCap =
    "# two groups, quads, a seam\n"
    "v 9 4 -1\nv 11 4 -1\nv 11 4 1\nv 9 4 1\n"  // 1-4: bottom ring
    "v 9 6 -1\nv 11 6 -1\nv 11 6 1\nv 9 6 1\n"  // 5-8: top ring
    "vt 0 0\nvt 0.25 0\nvt 0.5 0\nvt 0.75 0\nvt 1 0\n"  // 1-5: bottom row
    "vt 0 1\nvt 0.25 1\nvt 0.5 1\nvt 0.75 1\nvt 1 1\n"  // 6-10: top row
    "vt 0.1 0.1\nvt 0.9 0.1\nvt 0.9 0.9\nvt 0.1 0.9\n"  // 11-14: the cap
    "g band\n"
    "f 1/1 4/2 8/7 5/6\n"
    "f 4/2 3/3 7/8 8/7\n"
    "f 3/3 2/4 6/9 7/8\n"
    "f 2/4 1/5 5/10 6/9\n"
    "g cap\n"
    "f 5/11 8/12 7/13 6/14\n";

// A closed 2-unit box centred at (x, y, z), its sides and caps as two groups, without
// texture coordinates.
std::string boxAt(int x, int y, int z) {
    std::string obj;
    for (int k = 0; k < 8; ++k) {
        const int cx = (k == 1 || k == 2 || k == 5 || k == 6) ? 1 : -1, cy = (k % 4 >= 2) ? 1 : -1, cz = k >= 4 ? 1 : -1;
        obj += "v " + std::to_string(x + cx) + " " + std::to_string(y + cy) + " " + std::to_string(z + cz) + "\n";
    }
    return obj + "g sides\nf 5 6 7 8\nf 2 1 4 3\nf 6 2 3 7\nf 1 5 8 4\ng caps\nf 8 7 3 4\nf 1 2 6 5\n";
}

// The corners of every triangle of the parts as positions, sorted, for comparing geometry
// whatever the vertex order.
std::vector<std::vector<float>> trianglesOf(const std::vector<EbrPart>& parts) {
    std::vector<std::vector<float>> all;
    for (const EbrPart& part : parts) {
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            std::vector<float> t;
            for (int c = 0; c < 3; ++c) {
                const EbrVertex& v = part.vertices[part.indices[i + c]];
                t.insert(t.end(), {v.x, v.y, v.z, v.u, v.v});
            }
            all.push_back(t);
        }
    }
    std::sort(all.begin(), all.end());
    return all;
}

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The smallest box around the pixels of a picture that are not (nearly) black; left -1 when
// there are none or the picture cannot be read. Checks that it is the preview's 800 × 600.
struct LitBox {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
};
LitBox litBox(const std::string& png) {
    LitBox box;
    const std::vector<uint8_t> file = readBytes(png);
    PngImage image;
    if (!decodePng(file.data(), file.size(), false, &image)) return box;
    EXPECT_EQ(image.width, 800u);
    EXPECT_EQ(image.height, 600u);
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            const uint8_t* p = image.pixels.get() + (static_cast<size_t>(y) * 800 + x) * image.channels;
            if (p[0] + p[1] + p[2] < 24) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

// What the demo writes on stderr when it loads the file.
std::string demoLine(const std::string& path) {
    testing::internal::CaptureStderr();
    { Mesh mesh(path.c_str()); }
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(EbrTool, ObjRoundTripKeepsGroupsSeamAndGeometry) {
    ScratchDir dir;
    ASSERT_TRUE(writeText(dir.path("model.obj"), bandAndCap));
    ToolRun run = runTool(dir, "from-obj model.obj model.ebr");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // The demo's reader takes it without a word.
    EXPECT_EQ(demoLine(dir.path("model.ebr")), "");
    std::vector<std::unique_ptr<MeshPart>> parts;
    EbrReport report;
    ASSERT_TRUE(readEbrFile(dir.path("model.ebr").c_str(), parts, &report));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(report.partNames, (std::vector<std::string>{"band", "cap"}));
    // 8 positions around the band, the seam column twice: 10 vertices; each quad 2 triangles.
    EXPECT_EQ(parts[0]->vertexCount, 10);
    EXPECT_EQ(parts[0]->triangleCount, 8);
    EXPECT_EQ(parts[1]->vertexCount, 4);
    EXPECT_EQ(parts[1]->triangleCount, 2);
    // The seam: the vertex at (9, 4, -1) with u = 0 and again with u = 1; t runs down the
    // picture, so OBJ's v = 0 is t = 1.
    int seam = 0;
    for (int j = 0; j < parts[0]->vertexCount; ++j) {
        const Vec3 p = parts[0]->positions[j];
        if (p.x == 9 && p.y == 4 && p.z == -1) {
            ++seam;
            EXPECT_TRUE(parts[0]->texCoords[2 * j] == 0.0f || parts[0]->texCoords[2 * j] == 1.0f);
            EXPECT_EQ(parts[0]->texCoords[2 * j + 1], 1.0f);
        }
    }
    EXPECT_EQ(seam, 2);
    // The geometry is the file's, face for face.
    const ObjImport original = importObj(dir.path("model.obj").c_str());
    ASSERT_TRUE(original.ok) << original.error;
    // And the way back gives it again, with the demo's normals.
    run = runTool(dir, "to-obj model.ebr back.obj");
    ASSERT_EQ(run.status, 0) << run.err;
    const ObjImport back = importObj(dir.path("back.obj").c_str());
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_EQ(back.parts.size(), 2u);
    EXPECT_EQ(back.parts[0].name, "band");
    EXPECT_EQ(back.parts[1].name, "cap");
    EXPECT_EQ(back.parts[0].vertices.size(), 10u);
    const auto expected = trianglesOf(original.parts), got = trianglesOf(back.parts);
    ASSERT_EQ(got.size(), 10u);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (size_t k = 0; k < got[i].size(); ++k) EXPECT_NEAR(got[i][k], expected[i][k], 1e-6) << i << " " << k;

    std::istringstream lines(readText(dir.path("back.obj")));
    std::vector<std::vector<float>> normals;
    for (std::string line; std::getline(lines, line);) {
        float x, y, z;
        if (std::sscanf(line.c_str(), "vn %f %f %f", &x, &y, &z) == 3) normals.push_back({x, y, z});
    }
    ASSERT_EQ(normals.size(), 14u);
    for (int j = 0; j < parts[1]->vertexCount; ++j) {  // the cap faces up
        EXPECT_EQ(normals[10 + j][1], parts[1]->normals[j].y);
        EXPECT_NEAR(normals[10 + j][1], 1.0f, 1e-6);
    }
}

TEST(EbrTool, FromObjScalesCentresAndWarns) {
    ScratchDir dir;
    ASSERT_TRUE(writeText(dir.path("model.obj"), bandAndCap));
    ToolRun run = runTool(dir, "from-obj --center model.obj centred.ebr --scale 2");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::unique_ptr<MeshPart>> parts;
    ASSERT_TRUE(readEbrFile(dir.path("centred.ebr").c_str(), parts));
    float low = INFINITY, high = -INFINITY;
    for (const auto& part : parts) {
        for (int j = 0; j < part->vertexCount; ++j) {
            low = std::min({low, part->positions[j].x, part->positions[j].y, part->positions[j].z});
            high = std::max({high, part->positions[j].x, part->positions[j].y, part->positions[j].z});
        }
    }
    EXPECT_EQ(low, -2.0f);  // a 2-unit box scaled by 2 about its centre
    EXPECT_EQ(high, 2.0f);

    // No texture coordinates: (0, 0) and one warning.
    ASSERT_TRUE(writeText(dir.path("bare.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
    run = runTool(dir, "from-obj bare.obj bare.ebr");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("3 vertices have no texture coordinate; they get (0, 0)"), std::string::npos) << run.err;
}

// The program readies its memory for a large model (large pages, freed memory kept): a
// model of some size, written by the program and by the importer in this process, is the same
// file byte for byte, with and without the options.
TEST(EbrTool, FromObjAsAProgramWritesWhatTheImporterMakes) {
    ScratchDir dir;
    ASSERT_TRUE(writeTorusObj(dir.path("torus.obj"), 60, 400));
    const struct {
        const char* args;
        ObjImportOptions options;
    } cases[] = {{"", {}}, {" --scale 2.5 --center", {2.5f, true}}};
    for (const auto& c : cases) {
        ToolRun run = runTool(dir, std::string("from-obj torus.obj tool.ebr") + c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        const ObjImport model = importObj(dir.path("torus.obj").c_str(), c.options);
        ASSERT_TRUE(model.ok) << model.error;
        ASSERT_TRUE(writeEbr(dir.path("here.ebr").c_str(), model.parts));
        const std::vector<uint8_t> tool = readBytes(dir.path("tool.ebr"));
        EXPECT_EQ(tool.size(), ebrFileBytes(model.parts)) << c.args;
        EXPECT_TRUE(tool == readBytes(dir.path("here.ebr"))) << c.args;
    }
}

// Whatever the input, one line, status 1 (2 for a bad command line), and no output file left
// behind.
TEST(EbrTool, BadInputsGiveOneLineAndNoFile) {
    ScratchDir dir;
    ASSERT_TRUE(writeText(dir.path("far.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"));
    ASSERT_TRUE(writeText(dir.path("farquad.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3 -7\n"));
    ASSERT_TRUE(writeText(dir.path("badvt.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/5 3/1\n"));
    ASSERT_TRUE(writeText(dir.path("lines.obj"), "v 0 0 0\nv 1 0 0\nl 1 2\n"));
    ASSERT_TRUE(writeText(dir.path("broken.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 0 2\n"));
    ASSERT_TRUE(writeBytes(dir.path("binary.obj"), {0, 1, 2, 0xff, 0xfe, '\n', 'f', ' ', 0x80}));
    struct Case {
        const char* args;
        const char* says;
        int status;
    } cases[] = {
        {"from-obj none.obj out.ebr", "none.obj: cannot open", 1},
        {"from-obj far.obj out.ebr", "far.obj: line 4: a face names vertex 9, but the file has 3 vertices", 1},
        {"from-obj farquad.obj out.ebr", "farquad.obj: line 4: a face names vertex -7, counting back from the 3", 1},
        {"from-obj badvt.obj out.ebr", "badvt.obj: line 5: a face names texture coordinate 5, but the file has 1", 1},
        {"from-obj lines.obj out.ebr", "no faces", 1},
        {"from-obj broken.obj out.ebr", "broken.obj: Failed parse `f' line", 1},
        {"from-obj binary.obj out.ebr", "binary.obj", 1},
        {"from-obj . out.ebr", "is a folder", 1},
        {"from-obj /dev/zero out.ebr", "/dev/zero: not a regular file", 1},
        {"from-obj far.obj", "ebr-tool from-obj: OUT.ebr is required (see ebr-tool from-obj --help)", 2},
        {"from-obj far.obj out.ebr --scale 0", "--scale: 0 is not a positive number", 2},
        {"from-obj far.obj out.ebr --scale", "--scale needs a value", 2},
        {"from-obj far.obj out.ebr --bogus", "unknown option --bogus", 2},
        {"to-obj none.ebr out.obj", "none.ebr: cannot open", 1},
        {"from-obj far.obj nowhere/out.ebr", "cannot write nowhere/out.ebr: No such file or directory", 1},
        {"to-obj far.obj nowhere/out.obj", "cannot write nowhere/out.obj", 1},
        {"preview far.obj nowhere/out.png", "cannot write nowhere/out.png", 1},
        {"preview none.ebr out.png", "none.ebr", 1},
        {"preview far.obj out.png --t x", "--t: x is not a number of seconds", 2},
        {"frobnicate", "unknown command frobnicate", 2},
        {"", "ebr-tool: no command given", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = runTool(dir, c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(readBytes(dir.path("out.ebr")).empty());
        EXPECT_TRUE(readBytes(dir.path("out.png")).empty());
    }
    // No temporary file is left behind either.
    for (const auto& entry : std::filesystem::directory_iterator(dir.dir()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
    for (const char* command : {"info", "from-obj", "to-obj", "preview"}) {
        const ToolRun run = runTool(dir, std::string(command) + " --help");
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_EQ(run.out.rfind(std::string("usage: ebr-tool ") + command, 0), 0u) << run.out;
    }
}

TEST(EbrTool, InfoTellsPartsSizeAndClosedness) {
    ScratchDir dir;
    ASSERT_TRUE(writeText(dir.path("model.obj"), bandAndCap));
    ASSERT_EQ(runTool(dir, "from-obj model.obj model.ebr").status, 0);
    ToolRun run = runTool(dir, "info model.ebr");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The band is open at its bottom ring; its top ring is closed by the cap.
    EXPECT_EQ(run.out,
              "model.ebr: 2 part(s), 14 vertices, 10 triangles, open as a whole\n"
              "  part 0 \"band\": 10 vertices, 8 triangles, open along 8 edge(s)\n"
              "  part 1 \"cap\": 4 vertices, 2 triangles, open along 4 edge(s)\n"
              "  bounds: x 9 to 11, y 4 to 6, z -1 to 1; centre (10, 5, 0)\n"
              "  radius: 12.5698 about the origin\n");

    run = runTool(dir, "info --json model.ebr");
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* field : {"\"file\": \"model.ebr\"", "\"name\": \"band\"", "\"vertices\": 14", "\"triangles\": 10",
                              "\"closed\": false", "\"openEdges\": 4", "\"min\": [9, 4, -1]", "\"centre\": [10, 5, 0]",
                              "\"faults\": []"})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << "\n" << run.out;
    EXPECT_EQ(run.out.front(), '[');

    // Names are bytes: shown escaped in text, valid JSON strings in JSON.
    ASSERT_TRUE(writeBytes(dir.path("names.ebr"), encodeEbr({triangleMesh("a\"b\n\xc3\xa9\xff")})));
    run = runTool(dir, "info names.ebr");
    EXPECT_NE(run.out.find("part 0 \"a\"b\\x0a\\xc3\\xa9\\xff\""), std::string::npos) << run.out;
    run = runTool(dir, "info --json names.ebr");
    EXPECT_NE(run.out.find("\"name\": \"a\\\"b\\u000a\xc3\xa9\\ufffd\""), std::string::npos) << run.out;

    // A closed box made of two parts: closed as a whole.
    ASSERT_TRUE(writeText(dir.path("box.obj"), boxAt(0, 0, 0)));
    ASSERT_EQ(runTool(dir, "from-obj box.obj box.ebr").status, 0);
    run = runTool(dir, "info box.ebr");
    EXPECT_NE(run.out.find("closed as a whole"), std::string::npos) << run.out;
    EXPECT_EQ(run.status, 0) << run.out;

}

// A closed model whose faces all point inward is a room, made to be seen from inside as the
// demo's own room is: told as such, not as a fault, so that every file the build makes passes.
// An empty file is called empty, not a closed model of nothing.
TEST(EbrTool, InfoTellsRoomsAndEmptyFilesForWhatTheyAre) {
    ScratchDir dir;
    EbrPart inside = boxMesh(1, 1, 1);
    for (size_t i = 0; i + 2 < inside.indices.size(); i += 3) std::swap(inside.indices[i + 1], inside.indices[i + 2]);
    ASSERT_TRUE(writeEbr(dir.path("inside.ebr").c_str(), {inside}));
    ToolRun run = runTool(dir, "info inside.ebr");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
              "inside.ebr: 1 part(s), 24 vertices, 12 triangles, closed as a whole, a room: every face points "
              "inward, to be seen from inside");
    run = runTool(dir, "info --json inside.ebr");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("\"closed\": true, \"room\": true"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"faults\": []"), std::string::npos) << run.out;

    ASSERT_TRUE(writeBytes(dir.path("empty.ebr"), {}));
    run = runTool(dir, "info empty.ebr");
    EXPECT_EQ(run.status, 3);  // the demo's reader reports it
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "empty.ebr: empty file (0 bytes)");
    run = runTool(dir, "info --json empty.ebr");
    EXPECT_NE(run.out.find("\"empty\": true, \"vertices\": 0, \"triangles\": 0, \"closed\": false"),
              std::string::npos)
        << run.out;

    // Every mesh the build makes, the room among them.
    std::vector<std::string> meshes;
    for (const std::string& name : filesIn(DEMO_BUILD_DIR_PATH "/data"))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ebr") == 0) meshes.push_back(name);
    ASSERT_GE(meshes.size(), 7u);
    std::vector<std::string> args = {"info"};
    args.insert(args.end(), meshes.begin(), meshes.end());
    run = runInFolder(dir, DEMO_BUILD_DIR_PATH "/data", EBR_TOOL, args);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("okube.ebr: 1 part(s), 24 vertices, 12 triangles, closed as a whole, a room"),
              std::string::npos)
        << run.out;
}

// A path that names no file (a FIFO, a device, a folder, nothing) is refused by every command
// at once, with the reason, never waited on.
TEST(EbrTool, InputsThatAreNoFilesAreRefusedWithTheReason) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", dir.path("zero").c_str()), 0);
    ASSERT_EQ(mkdir(dir.path("folder").c_str(), 0700), 0);
    const std::pair<const char*, const char*> inputs[] = {
        {"fifo", "not a regular file"},
        {"zero", "not a regular file"},
        {"folder", "is a folder"},
        {"none", "cannot open: No such file or directory"},
    };
    const std::pair<const char*, const char*> commands[] = {
        {"info", ""}, {"to-obj", "out.obj"}, {"preview", "out.png"}, {"from-obj", "out.ebr"}};
    for (const auto& command : commands) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(command.first) + " " + input.first);
            std::vector<std::string> args = {command.first, input.first};
            if (*command.second) args.push_back(command.second);
            DemoProcess tool(EBR_TOOL, dir.dir(), {}, args, "");
            ASSERT_TRUE(tool.started());
            ASSERT_TRUE(tool.waitExit(30.0)) << "still waiting";
            EXPECT_EQ(tool.status(), 1);
            EXPECT_EQ(tool.err(), std::string("ebr-tool ") + command.first + ": " + input.first + ": " + input.second + "\n");
            EXPECT_EQ(filesIn(dir.dir()), (std::vector<std::string>{"fifo", "folder", "zero"}));
        }
    }
}

// A file of another kind is not taken for a broken .ebr file; every legal .ebr file, odd ones
// too, still is one.
TEST(EbrTool, InfoTellsAnEbrFileFromAnyOtherFile) {
    ScratchDir dir;
    ASSERT_TRUE(writeText(dir.path("model.obj"), bandAndCap));
    ASSERT_TRUE(writeBytes(dir.path("picture.png"), {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I',
                                                     'H', 'D', 'R', 0, 0, 1, 0}));
    ASSERT_TRUE(writeBytes(dir.path("picture.jpg"), {0xff, 0xd8, 0xff, 0xe0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0,
                                                     0, 1, 0, 1, 0, 0}));
    for (const char* file : {"model.obj", "picture.png", "picture.jpg"}) {
        SCOPED_TRACE(file);
        const ToolRun run = runTool(dir, std::string("info ") + file);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("ebr-tool info: ") + file + ": not an .ebr file\n");
        EXPECT_EQ(run.out, "");
    }

    // No parts, whatever follows; a part without triangles; a long name; a triangle naming a
    // vertex the part lacks (a fault, but of an .ebr file).
    std::vector<uint8_t> noParts = encodeEbr({});
    const std::string text = "v 0 0 0\nv 1 0 0\n";
    noParts.insert(noParts.end(), text.begin(), text.end());
    EbrPart bare = triangleMesh("bare");
    bare.indices.clear();
    EbrPart far = triangleMesh("far");
    far.indices[2] = 7;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int status;
    } cases[] = {
        {"no parts, text after", noParts, 0},
        {"no triangles", encodeEbr({bare, triangleMesh()}), 0},
        {"a 300-byte name", encodeEbr({triangleMesh(std::string(300, 'n'))}), 0},
        {"a vertex out of range", encodeEbr({far}), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(dir.path("odd.ebr"), c.bytes));
        const ToolRun run = runTool(dir, "info odd.ebr");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out.rfind("odd.ebr: ", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// The reader's repair cases: each fault line of info is the demo's own line, and nothing
// crashes.
TEST(EbrTool, InfoOnBrokenFilesGivesTheReadersFaults) {
    ScratchDir dir;
    const std::vector<uint8_t> good = encodeEbr({triangleMesh("one"), triangleMesh("two")});
    const size_t part1 = 4 + 12 + 3 + 60 + 12;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* fault;
    };
    std::vector<Case> cases;
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        putU32(b, at, value);
        return b;
    };
    cases.push_back({"negative partCount", with(0, static_cast<uint32_t>(-1)), "negative part count -1"});
    cases.push_back({"huge partCount", with(0, INT32_MAX), "file ends in the head of part 2"});
    cases.push_back({"huge vertexCount", with(part1, INT32_MAX), "file ends in part 1"});
    cases.push_back({"index out of range", with(4 + 12 + 3 + 60 + 4, 3), "part 0: dropped 1 triangle"});
    cases.push_back({"negative nameLength", with(part1 + 8, static_cast<uint32_t>(-3)), "part 1"});
    cases.push_back({"negative vertexCount", with(part1, static_cast<uint32_t>(-5)), "part 1"});
    {
        std::vector<uint8_t> b = good;
        b.resize(b.size() - 5);
        cases.push_back({"file ends early", b, "file ends in part 1"});
    }
    cases.push_back({"three bytes", {1, 0, 0}, "no part count"});
    cases.push_back({"empty file", {}, "no part count"});
    {
        // Many faults: a head of negative counts repeated; the list stops, the count goes on.
        std::vector<uint8_t> b(4 + 12 * 300, 0xff);
        putU32(b, 0, 300);
        cases.push_back({"three hundred broken heads", b, "part 0: negative vertexCount -1"});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeBytes(dir.path("broken.ebr"), c.bytes));
        const std::string demo = demoLine(dir.path("broken.ebr"));
        const ToolRun run = runTool(dir, "info broken.ebr", dir.dir());
        EXPECT_EQ(run.status, 3) << run.err;
        ASSERT_NE(run.out.find(c.fault), std::string::npos) << run.out;
        // The first fault line is the demo's line, up to the count of further faults.
        const size_t at = run.out.find("  broken.ebr: malformed .ebr file: ");
        ASSERT_NE(at, std::string::npos) << run.out;
        const std::string first = run.out.substr(at + 2, run.out.find('\n', at) - at - 2);
        const std::string demoFirst = demo.substr(demo.find("broken.ebr: malformed"));
        EXPECT_EQ(demoFirst.rfind(first, 0), 0u) << demoFirst << "\n" << first;

        const ToolRun json = runTool(dir, "info --json broken.ebr", dir.dir());
        EXPECT_EQ(json.status, 3);
        EXPECT_NE(json.out.find("\"faults\": [\""), std::string::npos) << json.out;
    }
    const ToolRun many = runTool(dir, "info broken.ebr", dir.dir());
    EXPECT_NE(many.out.find("more fault(s)"), std::string::npos) << many.out;

    // Files that cannot be read: an error line each, the others still reported.
    ASSERT_TRUE(writeBytes(dir.path("good.ebr"), good));
    const ToolRun mixed = runTool(dir, "info missing.ebr good.ebr .", dir.dir());
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.err.find("missing.ebr: cannot open"), std::string::npos) << mixed.err;
    EXPECT_NE(mixed.err.find(".: is a folder"), std::string::npos) << mixed.err;
    EXPECT_NE(mixed.out.find("good.ebr: 2 part(s), 6 vertices, 2 triangles"), std::string::npos) << mixed.out;
}

// A model off the origin, converted with --center, is drawn in the middle of the picture;
// without --center it is not.
TEST(EbrTool, PreviewOfACentredModelIsCentred) {
    ScratchDir dir;
    ASSERT_TRUE(writeText(dir.path("model.obj"), boxAt(10, 5, 0)));
    ASSERT_EQ(runTool(dir, "from-obj model.obj centred.ebr --center").status, 0);
    ASSERT_EQ(runTool(dir, "from-obj model.obj offset.ebr").status, 0);

    auto drawn = [&](const std::string& mesh) {
        const ToolRun run = runTool(dir, "preview " + mesh + " out.png --t 0");
        EXPECT_EQ(run.status, 0) << run.err;
        return litBox(dir.path("out.png"));
    };
    const LitBox centred = drawn("centred.ebr");
    ASSERT_GE(centred.right, 0) << "nothing drawn";
    // Unturned at t = 0, the box faces the viewer: its picture is symmetric about its centre.
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 399.5, 4.0);
    EXPECT_NEAR((centred.top + centred.bottom) / 2.0, 299.5, 4.0);
    // Fitted: the model fills a good part of the view, and all of it is in the picture.
    EXPECT_GT(centred.bottom - centred.top, 200);
    EXPECT_GT(centred.left, 0);
    EXPECT_LT(centred.bottom, 599);

    const LitBox offset = drawn("offset.ebr");
    ASSERT_GE(offset.right, 0) << "nothing drawn";
    EXPECT_GT(std::fabs((offset.left + offset.right) / 2.0 - 399.5), 40.0);
}

namespace {

using Corner = std::array<double, 2>;

// One face in a plane through (1, 2, 3) tilted about two axes, as an OBJ file: the corners
// given in the plane's own coordinates.
std::string tiltedFace(const std::vector<Corner>& corners) {
    std::string obj;
    for (const Corner& c : corners) {
        // In-plane axes (0.6, 0, 0.8) and (0, 1, 0): a plane facing (-0.8, 0, 0.6).
        char line[96];
        std::snprintf(line, sizeof line, "v %.9g %.9g %.9g\n", 1 + 0.6 * c[0], 2 + c[1], 3 + 0.8 * c[0]);
        obj += line;
    }
    obj += "f";
    for (size_t i = 1; i <= corners.size(); ++i) obj += " " + std::to_string(i);
    return obj + "\n";
}

double shoelace(const std::vector<Corner>& c) {
    double twice = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Corner& a = c[i];
        const Corner& b = c[(i + 1) % c.size()];
        twice += a[0] * b[1] - a[1] * b[0];
    }
    return twice / 2;
}

// A ring cut open into one polygon: around the outside, across the cut, around the inside
// the other way, and back: 2 (k + 1) corners, the cut's two edges on one line.
std::vector<Corner> cutRing(int k, double outer, double inner) {
    std::vector<Corner> c;
    for (int i = 0; i <= k; ++i) c.push_back({outer * std::cos(2 * M_PI * i / k), outer * std::sin(2 * M_PI * i / k)});
    for (int i = 0; i <= k; ++i) c.push_back({inner * std::cos(-2 * M_PI * i / k), inner * std::sin(-2 * M_PI * i / k)});
    return c;
}

}  // namespace

// Every simple face, concave ones too, becomes n - 2 triangles covering exactly its own area,
// each facing the way the face does; its corners keep their sharing.
TEST(EbrTool, FacesOfAnyShapeAreSplitIntoTheirOwnArea) {
    std::vector<Corner> star;
    for (int i = 0; i < 40; ++i)
        star.push_back({(i % 2 ? 1.0 : 0.4) * std::cos(M_PI * i / 20), (i % 2 ? 1.0 : 0.4) * std::sin(M_PI * i / 20)});
    const struct {
        const char* what;
        std::vector<Corner> corners;
    } cases[] = {
        {"convex hexagon", {{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}, {-1, 1}}},
        {"convex quad", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}},
        {"concave quad (a dart)", {{0, 0}, {2, 1}, {0, 2}, {0.5, 1}}},
        {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}},
        {"L shape with a collinear corner on each leg", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 3}, {0, 3}, {0, 1.5}}},
        {"notch reaching almost across", {{0, 0}, {4, 0}, {4, 4}, {2.1, 4}, {2.1, 0.2}, {1.9, 0.2}, {1.9, 4}, {0, 4}}},
        {"triangle with a corner at each side's middle", {{0, 0}, {1, 0}, {2, 0}, {1.5, 1}, {1, 2}, {0.5, 1}}},
        {"star of 40 corners", star},
        {"ring cut open, 66 corners", cutRing(32, 0.5, 0.35)},
        {"clockwise L", {{0, 0}, {0, 3}, {1, 3}, {1, 1}, {2, 1}, {2, 0}}},
    };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeText(dir.path("face.obj"), tiltedFace(c.corners)));
        const ObjImport model = importObj(dir.path("face.obj").c_str());
        ASSERT_TRUE(model.ok) << model.error;
        EXPECT_TRUE(model.warnings.empty() || model.warnings[0].find("texture coordinate") != std::string::npos)
            << model.warnings[0];
        ASSERT_EQ(model.parts.size(), 1u);
        const EbrPart& part = model.parts[0];
        EXPECT_EQ(part.vertices.size(), c.corners.size());
        EXPECT_EQ(part.indices.size(), 3 * (c.corners.size() - 2));
        // Areas measured along the plane's normal: a triangle turned the wrong way counts
        // against the sum and shows as one facing back.
        const double normal[3] = {-0.8, 0, 0.6};
        double area = 0;
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            const EbrVertex& a = part.vertices[part.indices[i]];
            const EbrVertex& b = part.vertices[part.indices[i + 1]];
            const EbrVertex& d = part.vertices[part.indices[i + 2]];
            const double e[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, f[3] = {d.x - a.x, d.y - a.y, d.z - a.z};
            const double cross[3] = {e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
            const double facing = (cross[0] * normal[0] + cross[1] * normal[1] + cross[2] * normal[2]) / 2;
            const double own = shoelace(c.corners);
            EXPECT_GE(facing * (own > 0 ? 1 : -1), -1e-6) << "triangle " << i / 3 << " faces back";
            area += facing;
        }
        EXPECT_NEAR(area, shoelace(c.corners), 1e-5);
    }
}

// Faces that cross themselves or have no area are still split, and counted on one line.
TEST(EbrTool, CrossingAndFlatFacesAreCountedOnOneLine) {
    ScratchDir dir;
    ASSERT_TRUE(writeText(dir.path("odd.obj"),
                          "v 0 0 0\nv 1 1 0\nv 1 0 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\n"
                          "f 1 2 3 4\n"         // a figure eight
                          "f 1 3 5 6\n"         // four corners on a line
                          "f 1 3 2 4\n"));     // a plain square
    const ObjImport model = importObj(dir.path("odd.obj").c_str());
    ASSERT_TRUE(model.ok) << model.error;
    ASSERT_EQ(model.parts.size(), 1u);
    EXPECT_EQ(model.parts[0].indices.size(), 18u);
    const std::string expected =
        dir.path("odd.obj") + ": 1 face crosses itself and 1 face has no area; triangulated as well as they can be";
    EXPECT_EQ(std::count(model.warnings.begin(), model.warnings.end(), expected), 1) << ::testing::PrintToString(model.warnings);
}

// What the .ebr format has no place for is named once with its count, and a file without
// faces says what it has instead.
TEST(EbrTool, FromObjSaysOnceWhatItLeavesOut) {
    ScratchDir dir;
    std::string obj = "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\nvn 0 0 1\n";
    for (int i = 0; i < 36; ++i) obj += "usemtl m" + std::to_string(i % 3) + "\nf 1//1 2//1 3//2\n";
    obj += "f 1//7 3//7 4//7\n";  // a normal the file does not have: normals are not read
    obj += "l 1 2 3\nl 3 4\np 1\nf 1 2\ng wires\nl 1 3\n";
    ASSERT_TRUE(writeText(dir.path("model.obj"), obj));
    ToolRun run = runTool(dir, "from-obj model.obj model.ebr");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string warning = "ebr-tool from-obj: warning: model.obj: ";
    EXPECT_EQ(run.err,
              warning + "37 material lines (usemtl, mtllib) left out: materials and textures named in the OBJ are "
                        "not read: the demo's textures come from its own file names\n" +
                  warning + "2 normals (vn) left out: normals are computed by the demo\n" +
                  warning + "3 lines (l) left out: the demo draws faces only\n" +
                  warning + "1 point element (p) left out: the demo draws faces only\n" +
                  warning + "1 face of fewer than three corners left out\n" +
                  warning + "1 group without faces left out: group \"wires\"\n" +
                  warning + "4 vertices have no texture coordinate; they get (0, 0)\n");

    ASSERT_TRUE(writeText(dir.path("wires.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\np 1\nf 1 2\n"));
    run = runTool(dir, "from-obj wires.obj out.ebr");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "ebr-tool from-obj: wires.obj: no faces: it has 3 vertices, 2 lines (l), 1 point element (p) and 1 "
              "face of fewer than three corners\n");
    std::string utf16 = {'\xff', '\xfe'};
    for (char c : std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n")) utf16 += std::string{c, '\0'};
    ASSERT_TRUE(writeText(dir.path("utf16.obj"), utf16));
    ASSERT_TRUE(writeText(dir.path("utf16-no-mark.obj"), utf16.substr(2)));
    for (const char* file : {"utf16.obj", "utf16-no-mark.obj"}) {
        run = runTool(dir, std::string("from-obj ") + file + " out.ebr");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string("ebr-tool from-obj: ") + file +
                               ": UTF-16 text; the OBJ reader reads ASCII or UTF-8: save the file as UTF-8\n");
    }
    EXPECT_TRUE(readBytes(dir.path("out.ebr")).empty());
}

// Numbers that do not fit are refused where they enter, each with one line naming the file
// and the line, status 1 and no file left.
// Numbers up to the largest float are taken, however they are written (the first pass
// converts only those near the float's limit).
TEST(EbrTool, NumbersUpToTheLargestFloatAreTaken) {
    ScratchDir dir;
    const char* numbers[] = {"3.4028235e38", "-99999999999999999999999999999999999999", "0.00034028235e42",
                             "1e-99999999999999", "000000000000000000000000000000000000000000012.5"};
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        ASSERT_TRUE(writeText(dir.path("model.obj"), std::string("v 0 0 0\nv 1 ") + number + " 0\nv 0 1 0\nf 1 2 3\n"));
        const ObjImport model = importObj(dir.path("model.obj").c_str());
        ASSERT_TRUE(model.ok) << model.error;
        EXPECT_TRUE(std::isfinite(model.parts.at(0).vertices.at(1).y));
    }
}

TEST(EbrTool, NumbersThatDoNotFitAreRefusedWithTheirLine) {
    ScratchDir dir;
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    std::string hugeFace = triangle + "f";
    for (size_t i = 0; i <= maxPolygonCorners; ++i) hugeFace += " " + std::to_string(1 + i % 3);
    // 22 416 faces of 1000 corners: 22 371 168 triangles, just over the demo's 256 MB.
    std::string oversize = triangle;
    std::string face = "f";
    for (int i = 0; i < 1000; ++i) face += " 1";
    face += "\n";
    for (int f = 0; f < 22416; ++f) oversize += face;
    const struct {
        const char* what;
        std::string obj;
        const char* says;
    } cases[] = {
        {"index beyond 32 bits", triangle + "f 1 2 4294967297\n",
         "line 4: a face names vertex 4294967297, beyond any index the reader takes"},
        {"texture index beyond 32 bits", triangle + "vt 0 0\nf 1/1 2/1 3/-4294967297\n",
         "line 5: a face names texture coordinate -4294967297, beyond any index the reader takes"},
        {"counting back past the start", triangle + "f -1 -2 -9\n",
         "line 4: a face names vertex -9, counting back from the 3 before it"},
        {"nan", "v 0 0 0\nv 1 nan 0\nv 0 1 0\nf 1 2 3\n", "line 2: position 2: y = nan is not a finite 32-bit number"},
        {"inf", "v 0 0 0\nv 1 0 -inf\nv 0 1 0\nf 1 2 3\n", "line 2: position 2: z = -inf is not a finite 32-bit number"},
        {"beyond a float", "v 0 0 0\nv 1e39 0 0\nv 0 1 0\nf 1 2 3\n",
         "line 2: position 2: x = 1e39 is not a finite 32-bit number"},
        {"just beyond a float", "v 0 0 0\nv 1 3.4028236e38 0\nv 0 1 0\nf 1 2 3\n",
         "line 2: position 2: y = 3.4028236e38 is not a finite 32-bit number"},
        {"beyond a float, written small", "v 0 0 0\nv 1 0 -0.00034028236e42\nv 0 1 0\nf 1 2 3\n",
         "line 2: position 2: z = -0.00034028236e42 is not a finite 32-bit number"},
        {"texture coordinate", triangle + "vt 0 nan\nf 1/1 2/1 3/1\n",
         "line 4: texture coordinate 1: v = nan is not a finite 32-bit number"},
        {"huge face", hugeFace, "line 4: a face of 10001 corners; faces of more than 10000 corners are refused"},
        {"a number of ten million digits", "v 0 0 0\nv " + std::string(10000000, '1') + "e99 0 0\n",
         "line 2: position 2: x = 11111111111111111111111111111111... (10000003 bytes) is not a finite 32-bit number"},
        {"an index of ten million digits", triangle + "f 1 2 " + std::string(10000000, '9') + "\n",
         "line 4: a face names vertex 99999999999999999999999999999999... (10000000 bytes), beyond any index"},
        {"oversize result", oversize,
         "22371168 triangles make an .ebr file of at least 268454020 bytes, more than the 268435456 bytes the demo reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeText(dir.path("model.obj"), c.obj));
        const ToolRun run = runTool(dir, "from-obj model.obj out.ebr");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind(std::string("ebr-tool from-obj: model.obj: ") + c.says, 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_LT(run.err.size(), 400u) << run.err.substr(0, 400);
        EXPECT_TRUE(readBytes(dir.path("out.ebr")).empty());
    }
}

// Splitting faces into triangles has a budget for the whole file, checked before each face
// is split: a face that crosses itself as often as a 999-corner star (a minute's work) is
// refused at once, faces that cost less are refused where they add up to too much, each with
// the face's line; a large face of a real shape still converts, as a few of them do.
TEST(EbrTool, FacesTooCostlyToSplitAreRefusedWithTheirLine) {
    ScratchDir dir;
    const struct {
        const char* what;
        std::string obj;
        const char* says;  // "" when it converts
    } cases[] = {
        {"a star of 999 corners", starFacesObj(999, 499, 1),
         "line 1000: a face of 999 corners: splitting it and the faces before it into triangles would take too long"},
        {"a star of 9999 corners", starFacesObj(9999, 4999, 1), "line 10000: a face of 9999 corners: "},
        {"100 faces of 999 corners crossing themselves 999 times each", starFacesObj(999, 2, 100),
         "line 1043: a face of 999 corners: splitting it and the faces before it"},
        {"a zigzag of 10000 corners closed across its teeth", zigzagFaceObj(10000), "line 10001: a face of 10000"},
        {"4 faces of 10000 spikes", starFacesObj(10000, 0, 4), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeText(dir.path("model.obj"), c.obj));
        const ToolRun run = runTool(dir, "from-obj model.obj out.ebr");
        if (*c.says) {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err.rfind(std::string("ebr-tool from-obj: model.obj: ") + c.says, 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_TRUE(readBytes(dir.path("out.ebr")).empty());
        } else {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_FALSE(readBytes(dir.path("out.ebr")).empty());
            std::remove(dir.path("out.ebr").c_str());
        }
    }
}

// info counts positions that are no finite numbers as a fault.
TEST(EbrTool, InfoReportsPositionsThatAreNotFinite) {
    ScratchDir dir;
    EbrPart part = triangleMesh("bad");
    part.vertices[1].y = NAN;
    part.vertices[2].x = INFINITY;
    ASSERT_TRUE(writeBytes(dir.path("bad.ebr"), encodeEbr({part})));
    ToolRun run = runTool(dir, "info bad.ebr");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("  bad.ebr: 2 vertex position(s) not finite (NaN or infinity)\n"), std::string::npos) << run.out;
    run = runTool(dir, "info --json bad.ebr");
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.out.find("\"nonFinitePositions\": 2"), std::string::npos) << run.out;
}

// A preview that shows nothing, or next to nothing, says why in one line on stderr and what to
// try; what it suggests works. --fit frames any model, and says that it is not the intro's view.
TEST(EbrTool, PreviewOfNothingSaysWhyAndWhatToTry) {
    ScratchDir dir;
    std::string openBox = boxAt(0, 0, 0);
    openBox.erase(openBox.find("f 5 6 7 8\n"), 10);  // no lid: open toward the camera at t = 0
    struct Case {
        const char* what;
        std::string obj;
        const char* says;
        bool triesAnotherTime;  // names a --t at which the model shows
    };
    const Case cases[] = {
        {"one triangle facing away", "v 0 0 0\nv 0 10 0\nv 10 0 0\nf 1 2 3\n",
         "nothing visible at t = 0: every face points away from the camera at this time: its faces are one-sided", true},
        // Its back to the axis the intro turns it about, (1, 1, 1): it never faces the camera.
        {"a triangle facing away at every time", "v -5 -5 5\nv 5 -5 -5\nv -5 5 -5\nf 1 3 2\n",
         "at every time of its turn: its faces are one-sided, and the camera sees their backs; reverse the winding",
         false},
        {"zero area", "v 0 0 0\nv 5 5 5\nv 10 10 10\nf 1 2 3\n",
         "nothing visible at t = 0: all its faces have zero area", false},
        {"far from the origin", boxAt(10400, 0, 0),
         "nothing visible at t = 0: the model's centre lies 10400 units from the origin, 6004 times its own radius, "
         "and the intro turns it about the origin: fitted to that turn, it shows as a speck; use from-obj --center, "
         "or --fit",
         false},
        {"an open box seen from its open side", openBox,
         "every face points away from the camera at this time: the model is open (along 4 edge(s)), and the camera "
         "sees the backs of its one-sided faces; try --t ",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeText(dir.path("model.obj"), c.obj));
        ASSERT_EQ(runTool(dir, "from-obj model.obj model.ebr").status, 0);
        const ToolRun run = runTool(dir, "preview model.ebr out.png --t 0");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.rfind("ebr-tool preview: model.ebr: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(litBox(dir.path("out.png")).right, -1) << "something drawn";
        const size_t tries = run.err.find("try --t ");
        EXPECT_EQ(tries != std::string::npos, c.triesAnotherTime) << run.err;
        if (tries != std::string::npos) {
            const std::string t = run.err.substr(tries + 8, run.err.find_first_of(",\n", tries) - tries - 8);
            const ToolRun again = runTool(dir, "preview model.ebr out.png --t " + t);
            EXPECT_EQ(again.err, "") << t;
            EXPECT_GE(litBox(dir.path("out.png")).right, 0) << "nothing drawn at t = " << t;
        }
    }

    // --fit: the far box in the middle of the picture, filling a good part of it.
    ASSERT_TRUE(writeText(dir.path("model.obj"), boxAt(10400, 0, 0)));
    ASSERT_EQ(runTool(dir, "from-obj model.obj model.ebr").status, 0);
    const ToolRun fit = runTool(dir, "preview model.ebr out.png --t 0 --fit");
    EXPECT_EQ(fit.status, 0) << fit.err;
    EXPECT_EQ(fit.err, "");
    EXPECT_NE(fit.out.find("framed to fit (not the intro's view): turned about its centre (10400, 0, 0)"),
              std::string::npos)
        << fit.out;
    const LitBox framed = litBox(dir.path("out.png"));
    EXPECT_NEAR((framed.left + framed.right) / 2.0, 399.5, 4.0);
    EXPECT_NEAR((framed.top + framed.bottom) / 2.0, 299.5, 4.0);
    EXPECT_GT(framed.bottom - framed.top, 200);
    // A model that shows is previewed without a word on stderr.
    ASSERT_TRUE(writeText(dir.path("model.obj"), boxAt(0, 0, 0)));
    ASSERT_EQ(runTool(dir, "from-obj model.obj model.ebr").status, 0);
    EXPECT_EQ(runTool(dir, "preview model.ebr out.png --t 0").err, "");
}

// A flat grid of n × n quads about the origin; at n = 1000 (two million triangles) long enough
// to read and draw that a stop lands while the preview is at it.
EbrPart gridMesh(int n) {
    EbrPart grid{"grid", {}, {}};
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            const float u = static_cast<float>(x) / n, v = static_cast<float>(y) / n;
            grid.vertices.push_back({u - 0.5f, v - 0.5f, 0.0f, u, v});
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint32_t a = static_cast<uint32_t>(y * (n + 1) + x), b = a + 1, c = a + static_cast<uint32_t>(n) + 1,
                           d = c + 1;
            grid.indices.insert(grid.indices.end(), {a, b, d, a, d, c});
        }
    return grid;
}

// A stop while the preview works ends it at once, as the shell's 128 + the signal, and leaves
// nothing behind: neither the picture's temporary file nor, once it is painted, the texture's
// (two cleanups). Before its window exists the tool is held waiting for its private X server,
// an "Xvfb" of the test's that never answers; with its window (on the test's own display, there
// being no Xvfb on its PATH) it is reading or drawing a large model.
TEST(EbrTool, PreviewStoppedBeforeOrAfterItsWindowLeavesNothing) {
    struct Case {
        const char* what;
        bool windowMade;
        int sig;
    };
    const Case cases[] = {
        {"a closed terminal before the window", false, SIGHUP},
        {"a closed terminal with the window", true, SIGHUP},
        {"Ctrl-C with the window", true, SIGINT},
    };
    ScratchDir models;
    const std::string grid = models.path("grid.ebr");
    ASSERT_TRUE(writeEbr(grid.c_str(), {gridMesh(1000)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        ASSERT_EQ(symlink(grid.c_str(), dir.path("model.ebr").c_str()), 0);
        std::vector<std::string> own = {"model.ebr"};
        if (!c.windowMade) {
            // Says it was started, then stays until the tool is gone.
            ASSERT_TRUE(writeText(dir.path("Xvfb"), "#!/bin/sh\n: > started\nwhile kill -0 $PPID; do /bin/sleep 0.05; done\n"));
            ASSERT_EQ(chmod(dir.path("Xvfb").c_str(), 0755), 0);
            own = {"Xvfb", "model.ebr", "started"};
        }
        DemoProcess tool(EBR_TOOL, dir.dir(), {{"PATH", dir.dir()}}, {"preview", "model.ebr", "out.png"});
        ASSERT_TRUE(tool.started());
        if (c.windowMade) {
            WindowInfo window;
            ASSERT_TRUE(tool.findWindow("ebr-tool", 60.0, &window)) << tool.err();
        } else {
            for (const double deadline = monotonicSeconds() + 60.0;
                 monotonicSeconds() < deadline && access(dir.path("started").c_str(), F_OK) != 0;)
                usleep(10000);
        }
        tool.signal(c.sig);
        ASSERT_TRUE(tool.waitExit(30.0)) << tool.err();
        EXPECT_EQ(tool.status(), -c.sig) << tool.err();
        EXPECT_EQ(filesIn(dir.dir()), own) << tool.err();
    }
}
