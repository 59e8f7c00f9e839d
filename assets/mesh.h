// A triangle model read from an ".ebr" file: parts of positions, texture coordinates and
// triangles, with smooth area-weighted normals computed at load, drawn with client arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Vec3 {
    float x, y, z;
};

// a × b, each component computed in double precision and stored as float.
Vec3 cross(Vec3 a, Vec3 b);

// One part: four tightly packed arrays handed to GL as they are (stride 0).
class MeshPart {
public:
    // Allocates the four arrays for the counts (a negative count allocates none of that kind).
    // If an allocation fails both counts become 0 and no array is kept.
    MeshPart(int32_t vertexCount, int32_t triangleCount);
    ~MeshPart();
    MeshPart(const MeshPart&) = delete;
    MeshPart& operator=(const MeshPart&) = delete;

    // Smooth normals: each triangle adds its unnormalised face normal (twice its area) to its
    // three corners, then every sum is scaled to unit length. A vertex whose sum is zero (no
    // triangle, only degenerate ones, or faces that cancel) gets (0, 0, 1), so no NaN reaches
    // GL. Triangles naming a vertex outside the part are skipped.
    void computeNormals();

    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    Vec3* positions = nullptr;
    Vec3* normals = nullptr;
    float* texCoords = nullptr;  // s, t per vertex
    uint32_t* indices = nullptr;  // three per triangle
};

// Reads an ".ebr" file's bytes into parts, each with its normals computed. A file that breaks
// the format is repaired where that is safe and otherwise cut short, never read past `size`:
//  - a negative partCount, vertexCount or triangleCount counts as 0; a negative nameLength
//    reads no name;
//  - a triangle naming a vertex not less than its part's vertexCount is dropped;
//  - a file that ends inside a part keeps the parts read completely before it; counts are
//    checked against the bytes left before anything is allocated for them.
// Such a file is reported as one line on stderr, "<label>: malformed .ebr file: <fault>",
// unless a report is asked for: then the faults go into it and nothing is written.
// Legal but not kept: a part with no triangle (left after the dropping above) draws nothing
// and is skipped without allocating anything. A name longer than the 100-byte buffer is legal
// and is skipped past beyond its first 100 bytes. Bytes after the last part are ignored.
struct EbrReport;
void readEbr(const uint8_t* data, size_t size, const char* label,
             std::vector<std::unique_ptr<MeshPart>>& parts, EbrReport* report = nullptr);

// What the reader saw beside the parts it kept, for tools that tell a maker what is in a file.
struct EbrReport {
    // One entry per kept part: its record number in the file (faults name parts by it) and its
    // whole name, however long.
    std::vector<int32_t> partRecords;
    std::vector<std::string> partNames;
    // Every fault repaired, in file order, worded as on the demo's stderr line; past the first
    // maxFaults only counted, so that a hostile file costs no more than its size.
    static constexpr size_t maxFaults = 100;
    std::vector<std::string> faults;
    long moreFaults = 0;
    // The demo's whole line when it refuses the file unread (larger than maxEbrFileBytes).
    std::string refused;
};

// The demo's line for a file with faults: "<label>: malformed .ebr file: <fault>", followed by
// " (and N more fault(s))" when more > 0.
std::string malformedLine(const std::string& label, const std::string& fault, long more = 0);

// Reads an ".ebr" file as readEbr reads bytes, streamed through a small chunk. False, with
// nothing read, when the file cannot be opened (missing, unreadable, not a regular file). A
// file larger than maxEbrFileBytes is refused unread. Mesh loads through it; tools call it
// with a report.
bool readEbrFile(const char* path, std::vector<std::unique_ptr<MeshPart>>& parts,
                 EbrReport* report = nullptr);

// Larger .ebr files are refused unread: a quarter of a gigabyte is far beyond any real-time
// model, and the mesh's arrays take about 1.6 times the file's size.
constexpr uint64_t maxEbrFileBytes = uint64_t(256) << 20;

class Mesh {
public:
    // Loads the file at once. A file that cannot be opened (missing, unreadable, or not a
    // regular file: a directory, a FIFO) shows "Error: .ebr file not found" captioned with the
    // path and leaves an empty mesh (partCount 0), safe to draw. A file larger than
    // maxEbrFileBytes is refused with a line on stderr and leaves an empty mesh too.
    explicit Mesh(const char* path);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    // The parts change owner: `other` is left empty (partCount 0), safe to draw and destroy.
    // Assigning frees the parts held before, so a mesh loaded anew can take an old one's place.
    Mesh(Mesh&& other) noexcept;
    Mesh& operator=(Mesh&& other) noexcept;

    // Draws every part, in file order, with the caller's GL state: one glDrawElements each.
    // Leaves the vertex, normal and texture-coordinate arrays disabled.
    void draw() const;
    // Frees every part; the mesh is then empty. Safe to call more than once.
    void release();

    int32_t partCount = 0;  // the number of parts kept, which is parts.size()
    std::vector<std::unique_ptr<MeshPart>> parts;

private:
    void load(const char* path);
};
