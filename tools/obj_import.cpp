// OBJ to ".ebr" parts: tinyobjloader parses and triangulates; here every index is checked,
// (position, texture coordinate) pairs become shared vertices, and the model is scaled and
// centred.
#include "obj_import.h"

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace {

constexpr uint32_t none = std::numeric_limits<uint32_t>::max();

// Lines of a tinyobjloader message, without empty ones.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '.')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Finds the vertex made for a (position, texture coordinate) pair within one part: a chain
// per position, since a position rarely has more than a few texture coordinates (seams).
class PairTable {
public:
    explicit PairTable(size_t positions) : head_(positions, none) {}

    // The part's vertex for the pair, or `fresh` after recording it as the pair's vertex.
    uint32_t find(uint32_t position, int texCoord, uint32_t fresh) {
        for (uint32_t e = head_[position]; e != none; e = entries_[e].next)
            if (entries_[e].texCoord == texCoord) return entries_[e].vertex;
        entries_.push_back({texCoord, fresh, head_[position]});
        head_[position] = static_cast<uint32_t>(entries_.size() - 1);
        used_.push_back(position);
        return fresh;
    }
    // Empties the table for the next part, in time proportional to what this part used.
    void clear() {
        for (uint32_t position : used_) head_[position] = none;
        used_.clear();
        entries_.clear();
    }

private:
    struct Entry {
        int texCoord;
        uint32_t vertex;
        uint32_t next;
    };
    std::vector<uint32_t> head_;
    std::vector<Entry> entries_;
    std::vector<uint32_t> used_;
};

// "group "name"", or "the file's first group" for faces before any group or object line.
std::string groupName(const std::string& name) {
    return name.empty() ? "the file's first group" : "group \"" + name + "\"";
}

}  // namespace

ObjImport importObj(const char* path, const ObjImportOptions& options) {
    ObjImport result;
    struct stat info;
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
        result.error = std::string(path) + ": is a folder";
        return result;
    }
    // A device or pipe may never end, and the parser reads whole lines.
    if (stat(path, &info) == 0 && !S_ISREG(info.st_mode)) {
        result.error = std::string(path) + ": not a regular file";
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = std::string(path) + ": cannot open: " + std::strerror(errno);
        return result;
    }

    // The stream form reads no material library: materials have no place in the format.
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn, err;
    const bool parsed = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, nullptr, true, false);
    // tinyobjloader warns of faces naming positions or texture coordinates that the file does
    // not have, and leaves some of them out: that is a broken file, not a warning.
    for (const std::string& line : linesOf(warn)) {
        const bool broken = line.rfind("Vertex indices", 0) == 0 || line.rfind("Vertex texcoord indices", 0) == 0 ||
                            line.rfind("Face with invalid", 0) == 0;
        if (broken && err.empty()) err = line;
        else if (!broken) result.warnings.push_back(std::string(path) + ": " + line);
    }
    if (!parsed || !err.empty()) {
        std::vector<std::string> lines = linesOf(err);
        std::string message = lines.empty() ? "not a Wavefront OBJ file" : lines.front();
        for (size_t i = 1; i < lines.size(); ++i) message += "; " + lines[i];
        result.error = std::string(path) + ": " + message;
        return result;
    }

    const size_t positionCount = attrib.vertices.size() / 3;
    const size_t texCoordCount = attrib.texcoords.size() / 2;
    PairTable pairs(positionCount);
    size_t withoutTexCoord = 0;
    for (const tinyobj::shape_t& shape : shapes) {
        const tinyobj::mesh_t& mesh = shape.mesh;
        if (mesh.num_face_vertices.empty()) {
            result.warnings.push_back(std::string(path) + ": " + groupName(shape.name) +
                                      " has no faces; left out");
            continue;
        }
        EbrPart part;
        part.name = shape.name;
        part.indices.reserve(mesh.indices.size());
        part.vertices.reserve(std::min(positionCount, mesh.indices.size()));
        std::vector<uint32_t> corners;
        size_t first = 0;
        for (unsigned char faceSize : mesh.num_face_vertices) {
            if (first + faceSize > mesh.indices.size()) break;
            corners.clear();
            for (size_t c = first; c < first + faceSize; ++c) {
                const tinyobj::index_t& index = mesh.indices[c];
                if (index.vertex_index < 0 || static_cast<size_t>(index.vertex_index) >= positionCount) {
                    result.error = std::string(path) + ": a face of " + groupName(shape.name) + " names vertex " +
                                   std::to_string(static_cast<long>(index.vertex_index) + 1) + " of " +
                                   std::to_string(positionCount);
                    return result;
                }
                int texCoord = index.texcoord_index;
                if (texCoord >= 0 && static_cast<size_t>(texCoord) >= texCoordCount) {
                    result.error = std::string(path) + ": a face of " + groupName(shape.name) +
                                   " names texture coordinate " + std::to_string(texCoord + 1) + " of " +
                                   std::to_string(texCoordCount);
                    return result;
                }
                if (texCoord < 0) texCoord = -1;
                const uint32_t position = static_cast<uint32_t>(index.vertex_index);
                const uint32_t fresh = static_cast<uint32_t>(part.vertices.size());
                const uint32_t vertex = pairs.find(position, texCoord, fresh);
                if (vertex == fresh) {
                    const float* p = &attrib.vertices[3 * position];
                    EbrVertex v{p[0] * options.scale, p[1] * options.scale, p[2] * options.scale, 0.0f, 0.0f};
                    if (texCoord >= 0) {
                        v.u = attrib.texcoords[2 * static_cast<size_t>(texCoord)];
                        v.v = 1.0f - attrib.texcoords[2 * static_cast<size_t>(texCoord) + 1];
                    } else {
                        ++withoutTexCoord;
                    }
                    part.vertices.push_back(v);
                }
                corners.push_back(vertex);
            }
            first += faceSize;
            // tinyobjloader has triangulated already; a larger face would be a fan.
            for (size_t k = 1; k + 1 < corners.size(); ++k) {
                part.indices.push_back(corners[0]);
                part.indices.push_back(corners[k]);
                part.indices.push_back(corners[k + 1]);
            }
        }
        pairs.clear();
        if (part.vertices.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
            part.indices.size() / 3 > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
            result.error = std::string(path) + ": " + groupName(shape.name) + " is too large for an .ebr part";
            return result;
        }
        if (part.indices.empty()) {
            result.warnings.push_back(std::string(path) + ": " + groupName(shape.name) +
                                      " has no triangles; left out");
            continue;
        }
        result.parts.push_back(std::move(part));
    }
    if (result.parts.empty()) {
        result.error = std::string(path) + ": no faces";
        return result;
    }
    if (withoutTexCoord > 0)
        result.warnings.push_back(std::string(path) + ": " + std::to_string(withoutTexCoord) +
                                  " vertices have no texture coordinate; they get (0, 0)");

    if (options.center) {
        float low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
        for (const EbrPart& part : result.parts) {
            for (const EbrVertex& v : part.vertices) {
                const float p[3] = {v.x, v.y, v.z};
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], p[a]);
                    high[a] = std::max(high[a], p[a]);
                }
            }
        }
        const float centre[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
        for (EbrPart& part : result.parts) {
            for (EbrVertex& v : part.vertices) {
                v.x -= centre[0];
                v.y -= centre[1];
                v.z -= centre[2];
            }
        }
    }
    result.ok = true;
    return result;
}
