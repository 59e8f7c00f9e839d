// Bounds and closedness: positions are welded by their exact values and edges matched by
// sorting, so the cost is O(n log n) in time and O(n) in memory whatever the mesh. The
// enclosed volume is one pass over the triangles.
#include "mesh_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace {

// A position's bits, with -0 and +0 made one.
struct PositionKey {
    uint32_t bits[3];
    bool operator<(const PositionKey& o) const { return std::lexicographical_compare(bits, bits + 3, o.bits, o.bits + 3); }
    bool operator==(const PositionKey& o) const { return std::equal(bits, bits + 3, o.bits); }
};

PositionKey keyOf(Vec3 p) {
    PositionKey key;
    const float c[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};  // -0 + 0 is +0
    std::memcpy(key.bits, c, sizeof key.bits);
    return key;
}

// One number per distinct position, for the parts' vertices taken in order.
std::vector<uint32_t> weldedIds(const std::vector<const MeshPart*>& parts) {
    std::vector<PositionKey> keys;
    for (const MeshPart* part : parts)
        for (int32_t j = 0; j < part->vertexCount; ++j) keys.push_back(keyOf(part->positions[j]));
    std::vector<uint32_t> order(keys.size());
    for (size_t j = 0; j < order.size(); ++j) order[j] = static_cast<uint32_t>(j);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<uint32_t> ids(order.size());
    uint32_t id = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && !(keys[order[i]] == keys[order[i - 1]])) ++id;
        ids[order[i]] = id;
    }
    return ids;
}

}  // namespace

MeshBounds meshBounds(const std::vector<std::unique_ptr<MeshPart>>& parts) {
    MeshBounds b;
    double radiusSquared = 0.0;
    bool notANumber = false;
    for (const auto& part : parts) {
        for (int32_t j = 0; j < part->vertexCount; ++j) {
            const Vec3 p = part->positions[j];
            if (b.vertices == 0) {
                b.low = b.high = p;
            } else {
                b.low = Vec3{std::min(b.low.x, p.x), std::min(b.low.y, p.y), std::min(b.low.z, p.z)};
                b.high = Vec3{std::max(b.high.x, p.x), std::max(b.high.y, p.y), std::max(b.high.z, p.z)};
            }
            ++b.vertices;
            const double d = static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
                             static_cast<double>(p.z) * p.z;
            if (std::isnan(d)) notANumber = true;
            else radiusSquared = std::max(radiusSquared, d);
        }
    }
    // A position that is not a number makes the radius not a number too.
    b.radius = notANumber ? NAN : static_cast<float>(std::sqrt(radiusSquared));
    return b;
}

long openEdges(const std::vector<const MeshPart*>& parts) {
    const std::vector<uint32_t> ids = weldedIds(parts);
    // Each directed edge as its two ends, smaller first, and whether it runs that way.
    struct Edge {
        uint32_t low, high;
        bool rising;
        bool operator<(const Edge& o) const {
            return low != o.low ? low < o.low : high != o.high ? high < o.high : rising < o.rising;
        }
        bool sameEnds(const Edge& o) const { return low == o.low && high == o.high; }
    };
    std::vector<Edge> edges;
    size_t base = 0;  // the part's first vertex in ids
    for (const MeshPart* part : parts) {
        for (int32_t k = 0; k < part->triangleCount; ++k) {
            const uint32_t* t = &part->indices[3 * static_cast<size_t>(k)];
            const uint32_t c[3] = {ids[base + t[0]], ids[base + t[1]], ids[base + t[2]]};
            if (c[0] == c[1] || c[1] == c[2] || c[2] == c[0]) continue;
            for (int e = 0; e < 3; ++e) {
                const uint32_t from = c[e], to = c[(e + 1) % 3];
                edges.push_back({std::min(from, to), std::max(from, to), from < to});
            }
        }
        base += static_cast<size_t>(part->vertexCount);
    }
    std::sort(edges.begin(), edges.end());
    long open = 0;
    for (size_t i = 0; i < edges.size();) {
        size_t j = i;
        while (j < edges.size() && edges[j].sameEnds(edges[i])) ++j;
        // Sorted, a matched pair is the falling edge then the rising one.
        const bool pair = j - i == 2 && !edges[i].rising && edges[i + 1].rising;
        if (!pair) ++open;
        i = j;
    }
    return open;
}

double enclosedVolume(const std::vector<const MeshPart*>& parts) {
    // About a vertex of the surface rather than the origin, which keeps the terms, and so
    // their rounding, no larger than the model.
    Vec3 o{0, 0, 0};
    for (const MeshPart* part : parts)
        if (part->vertexCount > 0) {
            o = part->positions[0];
            break;
        }
    double sum = 0.0, size = 0.0;
    for (const MeshPart* part : parts) {
        for (int32_t k = 0; k < part->triangleCount; ++k) {
            double c[3][3];
            for (int i = 0; i < 3; ++i) {
                const Vec3 p = part->positions[part->indices[3 * static_cast<size_t>(k) + i]];
                c[i][0] = static_cast<double>(p.x) - o.x;
                c[i][1] = static_cast<double>(p.y) - o.y;
                c[i][2] = static_cast<double>(p.z) - o.z;
            }
            const double term = c[0][0] * (c[1][1] * c[2][2] - c[1][2] * c[2][1]) +
                                c[0][1] * (c[1][2] * c[2][0] - c[1][0] * c[2][2]) +
                                c[0][2] * (c[1][0] * c[2][1] - c[1][1] * c[2][0]);
            sum += term;
            size += std::fabs(term);
        }
    }
    return std::fabs(sum) <= 1e-9 * size ? 0.0 : sum / 6.0;
}

bool isRoom(const std::vector<const MeshPart*>& parts) {
    return openEdges(parts) == 0 && enclosedVolume(parts) < 0.0;
}

bool startsLikeEbr(const uint8_t* bytes, size_t size) {
    if (size < 16) return true;
    int32_t field[4];  // partCount, then the first part's vertexCount, triangleCount, nameLength
    std::memcpy(field, bytes, sizeof field);
    if (field[0] == 0) return true;  // no parts: whatever follows is never read
    // The bytes each count asks for, whatever its sign: a small negative count is a fault the
    // reader repairs, a large one of either sign is no count at all.
    const uint64_t recordBytes[3] = {20, 12, 1};
    for (int i = 0; i < 3; ++i) {
        const uint64_t count = static_cast<uint64_t>(std::llabs(static_cast<long long>(field[i + 1])));
        if (count * recordBytes[i] > maxEbrFileBytes) return false;
    }
    return true;
}
