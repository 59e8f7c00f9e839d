// The ".ebr" reader, normal generation and client-array drawing of Mesh.
#include "mesh.h"

#include "win32_api.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

Vec3 cross(Vec3 a, Vec3 b) {
    return Vec3{static_cast<float>(static_cast<double>(a.y) * b.z - static_cast<double>(a.z) * b.y),
                static_cast<float>(static_cast<double>(a.z) * b.x - static_cast<double>(a.x) * b.z),
                static_cast<float>(static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x)};
}

MeshPart::MeshPart(int32_t v, int32_t t) {
    size_t vc = v > 0 ? static_cast<size_t>(v) : 0;
    size_t tc = t > 0 ? static_cast<size_t>(t) : 0;
    positions = new (std::nothrow) Vec3[vc];
    normals = new (std::nothrow) Vec3[vc];
    texCoords = new (std::nothrow) float[vc * 2];
    indices = new (std::nothrow) uint32_t[tc * 3];
    if (positions && normals && texCoords && indices) {
        vertexCount = static_cast<int32_t>(vc);
        triangleCount = static_cast<int32_t>(tc);
        return;
    }
    delete[] positions;
    delete[] normals;
    delete[] texCoords;
    delete[] indices;
    positions = normals = nullptr;
    texCoords = nullptr;
    indices = nullptr;
}

MeshPart::~MeshPart() {
    delete[] positions;
    delete[] normals;
    delete[] texCoords;
    delete[] indices;
}

void MeshPart::computeNormals() {
    for (int32_t j = 0; j < vertexCount; ++j) normals[j] = Vec3{0.0f, 0.0f, 0.0f};
    const uint32_t limit = static_cast<uint32_t>(vertexCount);
    for (int32_t k = 0; k < triangleCount; ++k) {
        uint32_t i0 = indices[3 * k], i1 = indices[3 * k + 1], i2 = indices[3 * k + 2];
        if (i0 >= limit || i1 >= limit || i2 >= limit) continue;
        Vec3 p0 = positions[i0], p1 = positions[i1], p2 = positions[i2];
        Vec3 n = cross(Vec3{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z},
                       Vec3{p2.x - p0.x, p2.y - p0.y, p2.z - p0.z});
        for (uint32_t i : {i0, i1, i2}) {
            normals[i].x += n.x;
            normals[i].y += n.y;
            normals[i].z += n.z;
        }
    }
    for (int32_t j = 0; j < vertexCount; ++j) {
        Vec3& n = normals[j];
        double length = std::sqrt(static_cast<double>(n.x) * n.x + static_cast<double>(n.y) * n.y +
                                  static_cast<double>(n.z) * n.z);
        if (!(length > 0.0) || !std::isfinite(length)) {
            n = Vec3{0.0f, 0.0f, 1.0f};
            continue;
        }
        double f = 1.0 / length;
        n = Vec3{static_cast<float>(n.x * f), static_cast<float>(n.y * f), static_cast<float>(n.z * f)};
    }
}

namespace {

constexpr size_t nameBufferSize = 100;
constexpr size_t headBytes = 12, vertexBytes = 20, triangleBytes = 12;

// A bounds-checked little-endian cursor over the file's bytes.
struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t at = 0;

    size_t left() const { return size - at; }
    uint32_t u32() {
        uint32_t v = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
                     static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
        at += 4;
        return v;
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() {
        uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
};

// Collects a file's faults so that it is reported on one line.
struct Faults {
    std::string first;
    int more = 0;
    void add(const std::string& fault) {
        if (first.empty()) first = fault;
        else ++more;
    }
};

}  // namespace

void readEbr(const uint8_t* data, size_t size, const char* label,
             std::vector<std::unique_ptr<MeshPart>>& parts) {
    Cursor in{data, size};
    Faults faults;
    if (in.left() < 4) {
        faults.add("no part count (file of " + std::to_string(size) + " bytes)");
    } else {
        int32_t partCount = in.i32();
        if (partCount < 0) faults.add("negative part count " + std::to_string(partCount));
        // Each part needs at least its head: never reserve more than the bytes can back.
        if (partCount > 0) parts.reserve(std::min<size_t>(static_cast<size_t>(partCount), in.left() / headBytes));
        for (int32_t p = 0; p < partCount; ++p) {
            std::string where = "part " + std::to_string(p);
            if (in.left() < headBytes) {
                faults.add("file ends in the head of " + where + " of " + std::to_string(partCount));
                break;
            }
            int32_t vertexCount = in.i32();
            int32_t triangleCount = in.i32();
            int32_t nameLength = in.i32();
            if (vertexCount < 0) faults.add(where + ": negative vertexCount " + std::to_string(vertexCount));
            if (triangleCount < 0)
                faults.add(where + ": negative triangleCount " + std::to_string(triangleCount));
            if (nameLength < 0) faults.add(where + ": negative nameLength " + std::to_string(nameLength));
            if (vertexCount < 0) vertexCount = 0;
            if (triangleCount < 0) triangleCount = 0;
            if (nameLength < 0) nameLength = 0;

            // The name is not used: keep at most the buffer's worth and skip the rest.
            if (static_cast<size_t>(nameLength) > nameBufferSize)
                faults.add(where + ": name of " + std::to_string(nameLength) + " bytes is longer than " +
                           std::to_string(nameBufferSize));
            uint64_t need = static_cast<uint64_t>(nameLength) + vertexBytes * static_cast<uint64_t>(vertexCount) +
                            triangleBytes * static_cast<uint64_t>(triangleCount);
            if (need > in.left()) {
                faults.add("file ends in " + where + " (" + std::to_string(vertexCount) + " vertices, " +
                           std::to_string(triangleCount) + " triangles need " + std::to_string(need) +
                           " bytes, " + std::to_string(in.left()) + " left)");
                break;
            }
            char name[nameBufferSize];
            std::memcpy(name, data + in.at, std::min<size_t>(nameLength, nameBufferSize));
            in.at += static_cast<size_t>(nameLength);

            auto part = std::make_unique<MeshPart>(vertexCount, triangleCount);
            if (part->vertexCount != vertexCount || part->triangleCount != triangleCount) {
                faults.add(where + ": out of memory");
                break;
            }
            for (int32_t j = 0; j < vertexCount; ++j) {
                part->positions[j].x = in.f32();
                part->positions[j].y = in.f32();
                part->positions[j].z = in.f32();
                part->texCoords[2 * j] = in.f32();
                part->texCoords[2 * j + 1] = in.f32();
            }
            int32_t kept = 0, dropped = 0;
            const uint32_t limit = static_cast<uint32_t>(vertexCount);
            for (int32_t k = 0; k < triangleCount; ++k) {
                uint32_t i0 = in.u32(), i1 = in.u32(), i2 = in.u32();
                if (i0 >= limit || i1 >= limit || i2 >= limit) {
                    ++dropped;
                    continue;
                }
                part->indices[3 * kept] = i0;
                part->indices[3 * kept + 1] = i1;
                part->indices[3 * kept + 2] = i2;
                ++kept;
            }
            if (dropped > 0)
                faults.add(where + ": dropped " + std::to_string(dropped) + " triangle(s) naming a vertex not below " +
                           std::to_string(vertexCount));
            part->triangleCount = kept;
            part->computeNormals();
            parts.push_back(std::move(part));
        }
    }
    if (!faults.first.empty()) {
        std::fprintf(stderr, "%s: malformed .ebr file: %s", label, faults.first.c_str());
        if (faults.more > 0) std::fprintf(stderr, " (and %d more fault(s))", faults.more);
        std::fprintf(stderr, "\n");
    }
}

Mesh::Mesh(const char* path) { load(path); }

Mesh::~Mesh() { release(); }

void Mesh::load(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        MessageBoxA(nullptr, "Error: .ebr file not found", path, MB_OK);
        return;
    }
    // The whole file in memory, grown as it is read: its size bounds everything allocated later.
    std::vector<uint8_t> bytes;
    size_t got = 0;
    for (;;) {
        bytes.resize(got + (1 << 16));
        size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, file);
        got += n;
        if (n == 0) break;
    }
    std::fclose(file);
    bytes.resize(got);
    readEbr(bytes.data(), bytes.size(), path, parts);
    partCount = static_cast<int32_t>(parts.size());
}

void Mesh::draw() const {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const auto& part : parts) {
        glVertexPointer(3, GL_FLOAT, 0, part->positions);
        glNormalPointer(GL_FLOAT, 0, part->normals);
        glTexCoordPointer(2, GL_FLOAT, 0, part->texCoords);
        glDrawElements(GL_TRIANGLES, 3 * part->triangleCount, GL_UNSIGNED_INT, part->indices);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void Mesh::release() {
    parts.clear();
    partCount = 0;
}
