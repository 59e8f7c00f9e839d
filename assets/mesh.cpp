// Stand-in: an empty mesh until the ".ebr" reader lands.
#include "mesh.h"

Vec3 cross(Vec3 a, Vec3 b) {
    return Vec3{static_cast<float>(static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y),
                static_cast<float>(static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z),
                static_cast<float>(static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x)};
}
MeshPart::MeshPart(int32_t v, int32_t t) : vertexCount(v), triangleCount(t) {}
MeshPart::~MeshPart() {}
void MeshPart::computeNormals() {}
Mesh::Mesh(const char* path) { load(path); }
Mesh::~Mesh() { release(); }
void Mesh::load(const char*) {}
void Mesh::draw() const {}
void Mesh::release() {}
