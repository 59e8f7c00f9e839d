// The ".ebr" reader, normal generation and client-array drawing of Mesh.
#include "mesh.h"

#include "message_box.h"
#include "regular_file.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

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

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the reader copies little-endian fields straight into host integers and floats");

constexpr size_t nameBufferSize = 100;
constexpr size_t headBytes = 12, vertexBytes = 20, triangleBytes = 12;
constexpr size_t chunkVertices = 4096;  // vertex records staged at a time

// The file's bytes, from memory or from an open file whose size is known. take(n) and skip(n)
// are only asked for n <= left(); a file that delivers less than its size said (it shrank, or a
// read failed) zero-fills the rest and stops being ok().
class MemorySource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), left_(size) {}
    size_t left() const { return left_; }
    bool ok() const { return true; }
    void take(void* out, size_t n) {
        if (n > 0) std::memcpy(out, data_, n);
        data_ += n;
        left_ -= n;
    }
    void skip(size_t n) {
        data_ += n;
        left_ -= n;
    }

private:
    const uint8_t* data_;
    size_t left_;
};

class FileSource {
public:
    FileSource(FILE* file, size_t size) : file_(file), left_(size) {}
    size_t left() const { return left_; }
    bool ok() const { return ok_; }
    void take(void* out, size_t n) {
        size_t got = ok_ ? std::fread(out, 1, n, file_) : 0;
        if (got < n) {
            std::memset(static_cast<uint8_t*>(out) + got, 0, n - got);
            ok_ = false;
            left_ = 0;
            return;
        }
        left_ -= n;
    }
    // Small skips are read through, so the stream's buffer is kept; large ones seek.
    void skip(size_t n) {
        if (n == 0) return;
        if (n > sizeof scratch_) {
            if (ok_ && std::fseek(file_, static_cast<long>(n), SEEK_CUR) != 0) ok_ = false;
            left_ = ok_ ? left_ - n : 0;
            return;
        }
        take(scratch_, n);
    }

private:
    FILE* file_;
    size_t left_;
    bool ok_ = true;
    uint8_t scratch_[4096];
};

template <class Source>
int32_t takeI32(Source& in) {
    int32_t v;
    in.take(&v, sizeof v);
    return v;
}

// Collects a file's faults into the report, the caller's or a local one.
struct Faults {
    EbrReport& report;
    void add(const std::string& fault) {
        if (report.faults.size() < EbrReport::maxFaults) report.faults.push_back(fault);
        else ++report.moreFaults;
    }
};

// The steps of reading a file's parts, in order: the part count; for each part its head (the
// three counts, checked against the bytes left), its name, its vertex records and its
// triangles (those naming a missing vertex dropped); a part keeping triangles gets its normals
// and goes into `parts`. A step that fails adds its fault and stops the reading: the parts
// read before it are kept.
template <class Source>
class PartReader {
public:
    PartReader(Source& in, std::vector<std::unique_ptr<MeshPart>>& parts, EbrReport& report, bool keepNames)
        : in_(in), parts_(parts), report_(report), faults_{report}, keepNames_(keepNames) {}

    void readAll() {
        if (in_.left() < 4) {
            faults_.add("no part count (file of " + std::to_string(in_.left()) + " bytes)");
            return;
        }
        const int32_t partCount = takeI32(in_);
        if (!in_.ok()) faults_.add("read error");
        if (partCount < 0) faults_.add("negative part count " + std::to_string(partCount));
        // A part that is kept has a head and a triangle: never reserve more than the bytes can back.
        if (partCount > 0)
            parts_.reserve(std::min<size_t>(static_cast<size_t>(partCount), in_.left() / (headBytes + triangleBytes)));
        for (int32_t p = 0; p < partCount; ++p)
            if (!readPart(p, partCount)) return;
    }

private:
    struct Head {
        int32_t vertexCount, triangleCount, nameLength;  // each 0 or more
    };

    // Part p of partCount; false when the reading stops.
    bool readPart(int32_t p, int32_t partCount) {
        const std::string where = "part " + std::to_string(p);
        Head head;
        if (!readHead(where, partCount, head)) return false;
        std::string wholeName = readName(head.nameLength);
        // A part without triangles draws nothing: its vertices are skipped, not kept.
        if (head.triangleCount == 0) {
            in_.skip(vertexBytes * static_cast<size_t>(head.vertexCount));
            if (in_.ok()) return true;
            faults_.add("read error in " + where);
            return false;
        }
        auto part = std::make_unique<MeshPart>(head.vertexCount, head.triangleCount);
        if (part->vertexCount != head.vertexCount || part->triangleCount != head.triangleCount) {
            faults_.add(where + ": out of memory");
            return false;
        }
        readVertices(*part);
        const int32_t kept = readTriangles(*part);
        if (!in_.ok()) {
            faults_.add("read error in " + where);
            return false;
        }
        if (kept < head.triangleCount)
            faults_.add(where + ": dropped " + std::to_string(head.triangleCount - kept) +
                        " triangle(s) naming a vertex not below " + std::to_string(head.vertexCount));
        if (kept == 0) return true;  // nothing of it would be drawn
        part->triangleCount = kept;
        part->computeNormals();
        parts_.push_back(std::move(part));
        if (keepNames_) {
            report_.partRecords.push_back(p);
            report_.partNames.push_back(std::move(wholeName));
        }
        return true;
    }

    // The head's counts (a negative one is a fault, taken as 0); false when the bytes left
    // hold neither the head nor what its counts need.
    bool readHead(const std::string& where, int32_t partCount, Head& head) {
        if (in_.left() < headBytes) {
            faults_.add("file ends in the head of " + where + " of " + std::to_string(partCount));
            return false;
        }
        head.vertexCount = takeI32(in_);
        head.triangleCount = takeI32(in_);
        head.nameLength = takeI32(in_);
        if (head.vertexCount < 0) faults_.add(where + ": negative vertexCount " + std::to_string(head.vertexCount));
        if (head.triangleCount < 0)
            faults_.add(where + ": negative triangleCount " + std::to_string(head.triangleCount));
        if (head.nameLength < 0) faults_.add(where + ": negative nameLength " + std::to_string(head.nameLength));
        head.vertexCount = std::max(head.vertexCount, 0);
        head.triangleCount = std::max(head.triangleCount, 0);
        head.nameLength = std::max(head.nameLength, 0);

        const uint64_t need = static_cast<uint64_t>(head.nameLength) +
                              vertexBytes * static_cast<uint64_t>(head.vertexCount) +
                              triangleBytes * static_cast<uint64_t>(head.triangleCount);
        if (need <= in_.left()) return true;
        faults_.add("file ends in " + where + " (" + std::to_string(head.vertexCount) + " vertices, " +
                    std::to_string(head.triangleCount) + " triangles need " + std::to_string(need) + " bytes, " +
                    std::to_string(in_.left()) + " left)");
        return false;
    }

    // The name: whole for a report (its length is bounded by the bytes left, checked in the
    // head), else skipped. The demo does not use it, and a longer name than the buffer's is legal.
    std::string readName(int32_t nameLength) {
        char name[nameBufferSize];
        std::string wholeName;
        const size_t nameKept = std::min(static_cast<size_t>(nameLength), nameBufferSize);
        in_.take(name, nameKept);
        if (!keepNames_) {
            in_.skip(static_cast<size_t>(nameLength) - nameKept);
            return wholeName;
        }
        wholeName.assign(name, nameKept);
        for (size_t left = static_cast<size_t>(nameLength) - nameKept; left > 0;) {
            const size_t n = std::min(left, nameBufferSize);
            in_.take(name, n);
            wholeName.append(name, n);
            left -= n;
        }
        return wholeName;
    }

    // Vertex records go through a small staging chunk into the two packed arrays.
    void readVertices(MeshPart& part) {
        const int32_t vertexCount = part.vertexCount;
        chunk_.resize(vertexBytes * std::min<size_t>(chunkVertices, static_cast<size_t>(vertexCount)));
        for (int32_t first = 0; first < vertexCount; first += static_cast<int32_t>(chunkVertices)) {
            int32_t count = std::min<int32_t>(static_cast<int32_t>(chunkVertices), vertexCount - first);
            in_.take(chunk_.data(), vertexBytes * static_cast<size_t>(count));
            const uint8_t* record = chunk_.data();
            for (int32_t j = first; j < first + count; ++j, record += vertexBytes) {
                std::memcpy(&part.positions[j], record, 12);
                std::memcpy(&part.texCoords[2 * j], record + 12, 8);
            }
        }
    }

    // Triangles straight into the index array, then checked in place: a triangle naming a
    // vertex the part does not have is dropped. Gives the number kept, packed at the front.
    int32_t readTriangles(MeshPart& part) {
        const int32_t triangleCount = part.triangleCount;
        in_.take(part.indices, triangleBytes * static_cast<size_t>(triangleCount));
        int32_t kept = 0;
        const uint32_t limit = static_cast<uint32_t>(part.vertexCount);
        uint32_t* indices = part.indices;
        for (int32_t k = 0; k < triangleCount; ++k) {
            uint32_t i0 = indices[3 * k], i1 = indices[3 * k + 1], i2 = indices[3 * k + 2];
            if (i0 >= limit || i1 >= limit || i2 >= limit) continue;
            indices[3 * kept] = i0;
            indices[3 * kept + 1] = i1;
            indices[3 * kept + 2] = i2;
            ++kept;
        }
        return kept;
    }

    Source& in_;
    std::vector<std::unique_ptr<MeshPart>>& parts_;
    EbrReport& report_;
    Faults faults_;
    const bool keepNames_;
    std::vector<uint8_t> chunk_;  // vertex records staged, kept from part to part
};

template <class Source>
void readParts(Source& in, const char* label, std::vector<std::unique_ptr<MeshPart>>& parts,
               EbrReport* callersReport) {
    EbrReport localReport;
    EbrReport& report = callersReport ? *callersReport : localReport;
    // Names are kept only for a caller who asked for a report; the demo does not use them.
    PartReader<Source>(in, parts, report, callersReport != nullptr).readAll();
    if (!callersReport && !report.faults.empty()) {
        const long more = static_cast<long>(report.faults.size()) - 1 + report.moreFaults;
        std::fprintf(stderr, "%s\n", malformedLine(label, report.faults.front(), more).c_str());
    }
}

}  // namespace

std::string malformedLine(const std::string& label, const std::string& fault, long more) {
    std::string line = label + ": malformed .ebr file: " + fault;
    if (more > 0) line += " (and " + std::to_string(more) + " more fault(s))";
    return line;
}

void readEbr(const uint8_t* data, size_t size, const char* label,
             std::vector<std::unique_ptr<MeshPart>>& parts, EbrReport* report) {
    MemorySource in(data, size);
    readParts(in, label, parts, report);
}

bool readEbrFile(const char* path, std::vector<std::unique_ptr<MeshPart>>& parts, EbrReport* report) {
    // Only a regular file: a directory or a FIFO in its place is a file that cannot be opened.
    FILE* file = openRegularFile(path);
    if (!file) return false;
    // The file's size bounds every count before anything is allocated for it.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        if (report) report->faults.push_back("read error");
        else std::fprintf(stderr, "%s\n", malformedLine(path, "read error").c_str());
    } else if (static_cast<uint64_t>(size) > maxEbrFileBytes) {
        const std::string line = std::string(path) + ": .ebr file of " + std::to_string(size) +
                                 " bytes refused: larger than " + std::to_string(maxEbrFileBytes) + " bytes";
        if (report) report->refused = line;
        else std::fprintf(stderr, "%s\n", line.c_str());
    } else {
        FileSource in(file, static_cast<size_t>(size));
        readParts(in, path, parts, report);
    }
    std::fclose(file);
    return true;
}

Mesh::Mesh(const char* path) { load(path); }

Mesh::~Mesh() { release(); }

Mesh::Mesh(Mesh&& other) noexcept : partCount(std::exchange(other.partCount, 0)), parts(std::move(other.parts)) {}

Mesh& Mesh::operator=(Mesh&& other) noexcept {
    if (this == &other) return *this;
    release();
    parts.swap(other.parts);
    partCount = std::exchange(other.partCount, 0);
    return *this;
}

void Mesh::load(const char* path) {
    if (!readEbrFile(path, parts)) messageBox(nullptr, "Error: .ebr file not found", path);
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
