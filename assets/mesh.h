// A triangle model read from an ".ebr" file: parts of positions, texture coordinates and
// triangles, with smooth area-weighted normals computed at load, drawn with client arrays.
#pragma once

#include <cstdint>
#include <vector>

struct Vec3 {
    float x, y, z;
};

// a × b, each component computed in double precision and stored as float.
Vec3 cross(Vec3 a, Vec3 b);

class MeshPart {
public:
    MeshPart(int32_t vertexCount, int32_t triangleCount);
    ~MeshPart();
    MeshPart(const MeshPart&) = delete;
    MeshPart& operator=(const MeshPart&) = delete;

    void computeNormals();

    int32_t vertexCount = 0;
    int32_t triangleCount = 0;
    Vec3* positions = nullptr;
    Vec3* normals = nullptr;
    float* texCoords = nullptr;  // s, t per vertex
    uint32_t* indices = nullptr;  // three per triangle
};

class Mesh {
public:
    // Loads the file at once. A file that cannot be opened shows "Error: .ebr file not found"
    // captioned with the path and leaves an empty mesh (partCount 0), safe to draw.
    explicit Mesh(const char* path);
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    void draw() const;
    void release();

    int32_t partCount = 0;
    std::vector<MeshPart*> parts;

private:
    void load(const char* path);
};
