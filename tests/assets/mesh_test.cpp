// The ".ebr" reader and the normals, on files that the tests write; malformed files included.
#include "mesh.h"
#include "scratch_dir.h"
#include "test_meshes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// Loads bytes written to a scratch file; returns what the reader wrote to stderr.
std::string load(const ScratchDir& dir, const std::vector<uint8_t>& bytes, std::unique_ptr<Mesh>& mesh) {
    std::string path = dir.path("m.ebr");
    EXPECT_TRUE(writeBytes(path, bytes));
    testing::internal::CaptureStderr();
    mesh = std::make_unique<Mesh>(path.c_str());
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(Mesh, ReadsTheNinetyOneByteOneTriangleFile) {
    ScratchDir dir;
    EbrPart part = triangleMesh("abc");
    part.vertices[2] = {0.5f, 2.0f, -1.0f, 0.25f, 0.75f};
    std::vector<uint8_t> bytes = encodeEbr({part});
    ASSERT_EQ(bytes.size(), 91u);
    const uint8_t head[] = {1, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), head, sizeof head), 0);

    std::unique_ptr<Mesh> mesh;
    EXPECT_EQ(load(dir, bytes, mesh), "");
    ASSERT_EQ(mesh->partCount, 1);
    const MeshPart& p = *mesh->parts[0];
    EXPECT_EQ(p.vertexCount, 3);
    EXPECT_EQ(p.triangleCount, 1);
    EXPECT_EQ(p.positions[2].x, 0.5f);
    EXPECT_EQ(p.positions[2].y, 2.0f);
    EXPECT_EQ(p.positions[2].z, -1.0f);
    EXPECT_EQ(p.texCoords[4], 0.25f);
    EXPECT_EQ(p.texCoords[5], 0.75f);
    EXPECT_EQ(p.indices[0], 0u);
    EXPECT_EQ(p.indices[1], 1u);
    EXPECT_EQ(p.indices[2], 2u);

    // Trailing bytes are never read.
    bytes.resize(bytes.size() + 7, 0xEE);
    std::unique_ptr<Mesh> padded;
    EXPECT_EQ(load(dir, bytes, padded), "");
    ASSERT_EQ(padded->partCount, 1);
    EXPECT_EQ(padded->parts[0]->positions[2].x, 0.5f);
}

TEST(Mesh, PartCountZeroGivesNoPartsAndPartsWithoutTrianglesAreNotKept) {
    ScratchDir dir;
    std::unique_ptr<Mesh> mesh;
    EXPECT_EQ(load(dir, encodeEbr({}), mesh), "");
    EXPECT_EQ(mesh->partCount, 0);
    EXPECT_TRUE(mesh->parts.empty());

    EbrPart empty;  // no name, no vertex, no triangle: 12 bytes
    EbrPart unnamed = triangleMesh("");
    std::vector<uint8_t> bytes = encodeEbr({empty, unnamed});
    ASSERT_EQ(bytes.size(), 4u + 12 + 12 + 60 + 12);
    EXPECT_EQ(load(dir, bytes, mesh), "");
    ASSERT_EQ(mesh->partCount, 1);
    EXPECT_EQ(mesh->parts[0]->positions[1].x, 1.0f);

    // Vertices without a triangle are skipped too, and the parts after them stay in step.
    EbrPart pointsOnly = triangleMesh("dots");
    pointsOnly.indices.clear();
    EXPECT_EQ(load(dir, encodeEbr({pointsOnly, empty, triangleMesh("t"), pointsOnly}), mesh), "");
    ASSERT_EQ(mesh->partCount, 1);
    EXPECT_EQ(mesh->parts[0]->triangleCount, 1);
    EXPECT_EQ(mesh->parts[0]->positions[1].x, 1.0f);
    mesh->release();
    EXPECT_EQ(mesh->partCount, 0);
    mesh->release();  // twice is harmless
}

TEST(Mesh, MissingFileLeavesAnEmptyMeshAndSaysSo) {
    testing::internal::CaptureStderr();
    Mesh mesh("no-such-file.ebr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "no-such-file.ebr: Error: .ebr file not found\n");
    EXPECT_EQ(mesh.partCount, 0);
}

TEST(MeshNormals, RoofCornersShareTheAreaWeightedSum) {
    // Two right triangles of equal area on the ridge (0,0,0)-(1,0,0): one in the plane z = 0
    // facing +z, one in the plane y = 0 facing -y.
    MeshPart part(4, 2);
    part.positions[0] = {0, 0, 0};
    part.positions[1] = {1, 0, 0};
    part.positions[2] = {0, 1, 0};   // only in the flat face (normal +z)
    part.positions[3] = {0, 0, -1};  // only in the upright face (normal -y)
    const uint32_t indices[] = {0, 1, 2, 1, 0, 3};
    std::memcpy(part.indices, indices, sizeof indices);
    part.computeNormals();
    const float h = static_cast<float>(std::sqrt(0.5));
    expectNear(part.normals[2], {0, 0, 1});
    expectNear(part.normals[3], {0, -1, 0});
    expectNear(part.normals[0], {0, -h, h});
    expectNear(part.normals[1], {0, -h, h});
}

TEST(MeshNormals, LargeTriangleOutweighsSmallOne) {
    MeshPart part(5, 2);
    part.positions[0] = {0, 0, 0};
    part.positions[1] = {10, 0, 0};  // large triangle in z = 0, normal +z, area 50
    part.positions[2] = {0, 10, 0};
    part.positions[3] = {0, 0, 1};  // small triangle in x = 0, normal +x, area 0.5
    part.positions[4] = {0, 1, 0};
    const uint32_t indices[] = {0, 1, 2, 0, 4, 3};
    std::memcpy(part.indices, indices, sizeof indices);
    part.computeNormals();
    Vec3 n = part.normals[0];
    double expected = 1.0 / std::sqrt(100.0 * 100.0 + 1.0);  // (1, 0, 100) normalised
    EXPECT_NEAR(n.x, expected, 1e-6);
    EXPECT_NEAR(n.z, 100.0 * expected, 1e-6);
    EXPECT_NEAR(n.y, 0.0, 1e-6);
    expectNear(part.normals[3], {1, 0, 0});
}

TEST(MeshNormals, ZeroSumsGetAFixedUnitNormal) {
    MeshPart part(6, 1);
    part.positions[0] = {0, 0, 0};
    part.positions[1] = {1, 1, 1};
    part.positions[2] = {2, 2, 2};  // collinear: a zero face normal
    part.positions[3] = {5, 5, 5};  // used by no triangle
    part.positions[4] = part.positions[5] = {0, 0, 0};
    const uint32_t indices[] = {0, 1, 2};
    std::memcpy(part.indices, indices, sizeof indices);
    part.computeNormals();
    for (int j = 0; j < 6; ++j) expectNear(part.normals[j], {0, 0, 1});
    EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}).z, 1.0f);
}

// Each malformed file: what survives, and the one stderr line that names file and fault.
TEST(Mesh, MalformedFilesAreRepairedOrCutShortWithOneLine) {
    ScratchDir dir;
    const std::vector<uint8_t> good = encodeEbr({triangleMesh("one"), triangleMesh("two")});
    const size_t part2 = 4 + 12 + 3 + 60 + 12;  // offset of the second part record

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int parts;          // parts kept
        int lastTriangles;  // triangles kept in the last part kept (when parts > 0)
        const char* fault;  // part of the stderr line
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> b = good;
        putU32(b, 0, static_cast<uint32_t>(-1));
        cases.push_back({"negative partCount", b, 0, 0, "negative part count -1"});
    }
    {
        std::vector<uint8_t> b = good;
        putU32(b, 0, INT32_MAX);
        cases.push_back({"huge partCount", b, 2, 1, "file ends in the head of part 2"});
    }
    {
        std::vector<uint8_t> b(20, 0);
        putU32(b, 0, 1);
        putU32(b, 4, INT32_MAX);  // 2^31-1 vertices in a 20-byte file
        cases.push_back({"vertex count the file cannot hold", b, 0, 0, "file ends in part 0"});
    }
    {
        std::vector<uint8_t> b = good;
        putU32(b, part2 + 4, 0x40000000);  // triangleCount of part 1
        cases.push_back({"triangle count the file cannot hold", b, 1, 1, "file ends in part 1"});
    }
    {
        std::vector<uint8_t> b = good;
        b.resize(b.size() - 5);
        cases.push_back({"file ends early", b, 1, 1, "file ends in part 1"});
    }
    {
        std::vector<uint8_t> b = good;
        putU32(b, 4 + 12 + 3 + 60 + 4, 3);  // second corner of part 0's triangle
        // Part 0 loses its only triangle, and a part without triangles is not kept.
        cases.push_back({"index not below vertexCount", b, 1, 1, "part 0: dropped 1 triangle"});
    }
    {
        std::vector<uint8_t> b = good;
        putU32(b, part2 + 4, static_cast<uint32_t>(-2));
        b.resize(part2 + 12 + 3 + 60);  // the triangle is gone: the count reads as 0
        cases.push_back({"negative triangleCount", b, 1, 1, "part 1: negative triangleCount -2"});
    }
    {
        std::vector<uint8_t> b = good;
        putU32(b, part2 + 8, static_cast<uint32_t>(-3));
        b.erase(b.begin() + part2 + 12, b.begin() + part2 + 15);  // the name is gone
        cases.push_back({"negative nameLength", b, 2, 1, "part 1: negative nameLength -3"});
    }
    cases.push_back({"three bytes", {1, 0, 0}, 0, 0, "no part count"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Mesh> mesh;
        std::string err = load(dir, c.bytes, mesh);
        EXPECT_EQ(mesh->partCount, c.parts);
        ASSERT_EQ(static_cast<int>(mesh->parts.size()), c.parts);
        if (c.parts > 0) {
            EXPECT_EQ(mesh->parts.back()->triangleCount, c.lastTriangles);
        }
        EXPECT_NE(err.find(dir.path("m.ebr") + ": malformed .ebr file: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.fault), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        for (const auto& part : mesh->parts) {
            for (int j = 0; j < part->vertexCount; ++j) EXPECT_FALSE(std::isnan(part->normals[j].x));
        }
    }
}

TEST(Mesh, FolderOrFifoInsteadOfAFileIsAFileNotFound) {
    ScratchDir dir;
    const std::string fifo = dir.path("pipe.ebr");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A FIFO without a writer would block a plain open for ever.
    for (const std::string& path : {dir.dir(), fifo}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        Mesh mesh(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": Error: .ebr file not found\n");
        EXPECT_EQ(mesh.partCount, 0);
    }
}

// Bytes handed over in memory go through the same reader as a file: the same parts, the same
// message.
TEST(Mesh, BytesInMemoryReadAsAFileDoes) {
    ScratchDir dir;
    std::vector<uint8_t> bytes = encodeEbr({triangleMesh("one"), quadMesh(0, 0, 2, 1)});
    bytes.resize(bytes.size() - 5);  // the quad cut short
    std::unique_ptr<Mesh> fromFile;
    const std::string fileErr = load(dir, bytes, fromFile);
    EXPECT_NE(fileErr.find("file ends in part 1"), std::string::npos) << fileErr;

    std::vector<std::unique_ptr<MeshPart>> fromMemory;
    testing::internal::CaptureStderr();
    readEbr(bytes.data(), bytes.size(), dir.path("m.ebr").c_str(), fromMemory);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), fileErr);
    ASSERT_EQ(fromFile->partCount, 1);
    ASSERT_EQ(fromMemory.size(), 1u);
    EXPECT_EQ(fromFile->parts[0]->positions[1].x, 1.0f);
    EXPECT_EQ(fromMemory[0]->positions[1].x, 1.0f);

    std::vector<std::unique_ptr<MeshPart>> none;
    testing::internal::CaptureStderr();
    readEbr(nullptr, 0, "empty", none);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "empty: malformed .ebr file: no part count (file of 0 bytes)\n");
    EXPECT_TRUE(none.empty());
}

TEST(Mesh, FileAboveTheSizeCapIsRefusedUnread) {
    ScratchDir dir;
    const std::string path = dir.path("huge.ebr");
    ASSERT_TRUE(writeBytes(path, {}));
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(maxEbrFileBytes + 1)), 0);  // sparse: no disk used
    testing::internal::CaptureStderr();
    Mesh mesh(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              path + ": .ebr file of " + std::to_string(maxEbrFileBytes + 1) + " bytes refused: larger than " +
                  std::to_string(maxEbrFileBytes) + " bytes\n");
    EXPECT_EQ(mesh.partCount, 0);
}

TEST(Mesh, NamesOfAnyLengthAreLegal) {
    ScratchDir dir;
    std::unique_ptr<Mesh> mesh;
    for (size_t length : {100, 101, 250, 5000}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(load(dir, encodeEbr({triangleMesh(std::string(length, 'n')), triangleMesh("x")}), mesh), "");
        ASSERT_EQ(mesh->partCount, 2);
        EXPECT_EQ(mesh->parts[1]->positions[1].x, 1.0f);
    }
}

// Tools ask for a report: names whole, every fault in the demo's wording, nothing on stderr.
TEST(Mesh, ReportGivesNamesAndFaultsInsteadOfTheLine) {
    ScratchDir dir;
    EbrPart quad = triangleMesh("two");
    quad.vertices.push_back({1, 1, 0, 1, 1});
    quad.indices = {0, 1, 2, 2, 1, 3};
    std::vector<uint8_t> bytes = encodeEbr({triangleMesh(std::string(250, 'n')), quad, quad});
    const size_t part1 = 4 + 12 + 250 + 60 + 12, part2 = part1 + 12 + 3 + 80 + 24;
    putU32(bytes, part1 + 12 + 3 + 80 + 8, 7);   // a corner of part 1's first triangle
    putU32(bytes, part2 + 12 + 3 + 80 + 16, 9);  // and of part 2's second
    ASSERT_TRUE(writeBytes(dir.path("m.ebr"), bytes));

    testing::internal::CaptureStderr();
    std::unique_ptr<Mesh> mesh = std::make_unique<Mesh>(dir.path("m.ebr").c_str());
    const std::string line = testing::internal::GetCapturedStderr();

    std::vector<std::unique_ptr<MeshPart>> parts;
    EbrReport report;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(readEbrFile(dir.path("m.ebr").c_str(), parts, &report));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(report.partNames, (std::vector<std::string>{std::string(250, 'n'), "two", "two"}));
    EXPECT_EQ(report.partRecords, (std::vector<int32_t>{0, 1, 2}));
    ASSERT_GE(report.faults.size(), 2u);
    EXPECT_EQ(report.moreFaults, 0);
    // The demo's line names the first fault and counts the rest.
    EXPECT_EQ(line, malformedLine(dir.path("m.ebr"), report.faults[0], static_cast<long>(report.faults.size()) - 1) + "\n");
    const size_t n = report.faults.size();
    EXPECT_NE(report.faults[n - 2].find("part 1: dropped 1 triangle"), std::string::npos) << report.faults[n - 2];
    EXPECT_NE(report.faults[n - 1].find("part 2: dropped 1 triangle"), std::string::npos) << report.faults[n - 1];

    EXPECT_FALSE(readEbrFile(dir.path("none.ebr").c_str(), parts, &report));
}
