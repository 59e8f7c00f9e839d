// The generated meshes: sound topology and winding, smoothness where sphere-mapped, modest
// triangle counts, and sizes that fit the places where the scenes draw them.
#include "demo_meshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>

namespace {

struct P3 {
    double x, y, z;
};
P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 operator*(P3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(P3 a) { return std::sqrt(dot(a, a)); }

P3 position(const EbrVertex& v) { return {v.x, v.y, v.z}; }

std::vector<EbrPart> build(const char* file) {
    for (const MeshRecipe& r : meshRecipes())
        if (std::strcmp(r.file, file) == 0) return r.build();
    ADD_FAILURE() << "no recipe for " << file;
    return {};
}

// Identifies vertices by their exact stored position, so that a texture seam that repeats a
// position under another index still counts as one corner.
std::vector<int> weldByPosition(const EbrPart& part) {
    std::map<std::array<float, 3>, int> ids;
    std::vector<int> welded;
    for (const EbrVertex& v : part.vertices)
        welded.push_back(ids.emplace(std::array<float, 3>{v.x, v.y, v.z}, static_cast<int>(ids.size())).first->second);
    return welded;
}

P3 centroid(const EbrPart& part) {
    P3 sum = {0, 0, 0};
    for (const EbrVertex& v : part.vertices) sum = sum + position(v);
    return sum * (1.0 / part.vertices.size());
}

double boundingRadius(const std::vector<EbrPart>& parts) {
    double r = 0;
    for (const EbrPart& part : parts)
        for (const EbrVertex& v : part.vertices) r = std::max(r, length(position(v)));
    return r;
}

size_t triangleCount(const std::vector<EbrPart>& parts) {
    size_t n = 0;
    for (const EbrPart& part : parts) n += part.indices.size() / 3;
    return n;
}

enum class Facing { outward, inward };

struct MeshCase {
    const char* file;
    Facing facing;
    bool convex;         // every face must turn away from (inward: toward) the centroid
    bool sphereMapped;   // smooth: no position repeated under a second index
    size_t maxTriangles;
};

const MeshCase kCases[] = {
    {"b2.ebr", Facing::outward, false, true, 20000},    {"box.ebr", Facing::outward, true, false, 12},
    {"hisphere.ebr", Facing::outward, true, false, 8000}, {"ledd.ebr", Facing::outward, false, false, 300},
    {"zkube.ebr", Facing::outward, true, true, 400},    {"smult.ebr", Facing::outward, true, false, 12},
    {"okube.ebr", Facing::inward, true, false, 12},
};

void PrintTo(const MeshCase& c, std::ostream* out) { *out << c.file; }

class EveryMesh : public testing::TestWithParam<MeshCase> {};

TEST_P(EveryMesh, IsClosedWithConsistentWindingAndNoDegenerateTriangle) {
    const MeshCase c = GetParam();
    const std::vector<EbrPart> parts = build(c.file);
    ASSERT_FALSE(parts.empty());
    for (const EbrPart& part : parts) {
        ASSERT_EQ(part.indices.size() % 3, 0u);
        ASSERT_FALSE(part.indices.empty());
        const std::vector<int> id = weldByPosition(part);
        std::map<std::pair<int, int>, int> directedEdges;
        std::vector<bool> used(part.vertices.size(), false);
        double volume = 0;
        for (size_t k = 0; k < part.indices.size(); k += 3) {
            const uint32_t i0 = part.indices[k], i1 = part.indices[k + 1], i2 = part.indices[k + 2];
            ASSERT_LT(std::max({i0, i1, i2}), part.vertices.size()) << c.file;
            used[i0] = used[i1] = used[i2] = true;
            const P3 a = position(part.vertices[i0]), b = position(part.vertices[i1]), d = position(part.vertices[i2]);
            const P3 n = cross(b - a, d - a);
            const double longest = std::max({length(b - a), length(d - b), length(a - d)});
            EXPECT_GT(length(n), 1e-4 * longest * longest) << c.file << ": degenerate triangle " << k / 3;
            volume += dot(a, cross(b, d)) / 6;
            ++directedEdges[{id[i0], id[i1]}];
            ++directedEdges[{id[i1], id[i2]}];
            ++directedEdges[{id[i2], id[i0]}];
        }
        // Closed and consistently wound: each edge once in each direction.
        for (const auto& [edge, count] : directedEdges) {
            EXPECT_EQ(count, 1) << c.file << ": edge " << edge.first << "-" << edge.second << " repeated";
            const auto reverse = directedEdges.find({edge.second, edge.first});
            EXPECT_TRUE(reverse != directedEdges.end() && reverse->second == 1)
                << c.file << ": edge " << edge.first << "-" << edge.second << " has no opposite";
        }
        // Every vertex takes part in a triangle, so none is left with a zero normal.
        EXPECT_EQ(std::count(used.begin(), used.end(), false), 0) << c.file;
        if (c.facing == Facing::outward)
            EXPECT_GT(volume, 0) << c.file << ": faces point inward";
        else
            EXPECT_LT(volume, 0) << c.file << ": faces point outward";
    }
}

TEST(MeshWinding, ConvexMeshesTurnEveryFaceTheRightWay) {
    for (const MeshCase& c : kCases) {
        if (!c.convex) continue;
        for (const EbrPart& part : build(c.file)) {
            const P3 centre = centroid(part);
            for (size_t k = 0; k < part.indices.size(); k += 3) {
                const P3 a = position(part.vertices[part.indices[k]]), b = position(part.vertices[part.indices[k + 1]]),
                         d = position(part.vertices[part.indices[k + 2]]);
                const double away = dot(cross(b - a, d - a), (a + b + d) * (1.0 / 3) - centre);
                if (c.facing == Facing::outward)
                    EXPECT_GT(away, 0) << c.file << ": triangle " << k / 3 << " faces inward";
                else
                    EXPECT_LT(away, 0) << c.file << ": triangle " << k / 3 << " faces outward";
            }
        }
    }
}

TEST(MeshSmoothness, SphereMappedMeshesShareEveryVertexSoNormalsBlend) {
    for (const MeshCase& c : kCases) {
        if (!c.sphereMapped) continue;
        for (const EbrPart& part : build(c.file)) {
            std::set<std::array<float, 3>> positions;
            for (const EbrVertex& v : part.vertices) positions.insert({v.x, v.y, v.z});
            EXPECT_EQ(positions.size(), part.vertices.size()) << c.file << ": a position is split into two vertices";
        }
    }
}

TEST_P(EveryMesh, StaysWithinItsTriangleBudget) {
    const MeshCase c = GetParam();
    EXPECT_LE(triangleCount(build(c.file)), c.maxTriangles) << c.file;
}

INSTANTIATE_TEST_SUITE_P(Generated, EveryMesh, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
});

TEST(MeshShapes, SphereIsFineAndRound) {
    const std::vector<EbrPart> sphere = build("hisphere.ebr");
    EXPECT_GE(triangleCount(sphere), 2000u);
    for (const EbrVertex& v : sphere[0].vertices) EXPECT_NEAR(length(position(v)), 34, 0.01);
}

TEST(MeshShapes, SmoothNormalsOfTheRoundedCubePointOutward) {
    // Area-weighted vertex normals as the demo's loader computes them.
    const EbrPart part = build("zkube.ebr")[0];
    std::vector<P3> normals(part.vertices.size(), P3{0, 0, 0});
    for (size_t k = 0; k < part.indices.size(); k += 3) {
        const uint32_t i[3] = {part.indices[k], part.indices[k + 1], part.indices[k + 2]};
        const P3 n = cross(position(part.vertices[i[1]]) - position(part.vertices[i[0]]),
                           position(part.vertices[i[2]]) - position(part.vertices[i[0]]));
        for (uint32_t j : i) normals[j] = normals[j] + n;
    }
    for (size_t j = 0; j < normals.size(); ++j) {
        const P3 p = position(part.vertices[j]);
        EXPECT_GT(dot(normals[j], p) / (length(normals[j]) * length(p)), 0.7) << "vertex " << j;
    }
}

// Where the scenes put the meshes: a 45-degree vertical field of view, aspect 4/3, near 1,
// far 1000. ndc() takes a point in eye space (camera at the origin looking down -z).
const double kTanHalfFov = std::tan(22.5 * 3.14159265358979323846 / 180);
P3 ndc(P3 eye) { return {eye.x / (-eye.z * kTanHalfFov * 4 / 3), eye.y / (-eye.z * kTanHalfFov), -eye.z}; }

TEST(MeshPlacement, IntroKnotFitsTheViewInEveryOrientation) {
    // Centred 200 units ahead and turning about (1,1,1): its bounding sphere must fit.
    const double r = boundingRadius(build("b2.ebr"));
    EXPECT_GE(r, 40);
    EXPECT_LE(r / (200 * kTanHalfFov), 0.75) << "radius " << r;
}

TEST(MeshPlacement, OuterRingElementsLeaveRoomBetweenNeighbours) {
    // 25 elements, 15 degrees apart on a circle of radius 70: about 18.3 units apart.
    const double gap = 2 * 70 * std::sin(7.5 * 3.14159265358979323846 / 180);
    EXPECT_LT(boundingRadius(build("ledd.ebr")) + boundingRadius(build("zkube.ebr")), gap * 0.9);
    EXPECT_GT(boundingRadius(build("zkube.ebr")), 2.0);
}

TEST(MeshPlacement, BackdropBoxFillsTheViewBehindTheSceneAndTheSmallCopyStaysOnScreen) {
    // The pair is turned half round x and pushed d = 60 .. 140 beyond the origin; the
    // camera is 230 units from the origin. Everything else of the scene stays within 120
    // units of the origin.
    const EbrPart box = build("okube.ebr")[0];
    float nearest = 1e9f;
    for (const EbrVertex& v : box.vertices) nearest = std::min(nearest, v.z);
    for (double d = 60; d <= 140; d += 10) {
        double minX = 1e9, minY = 1e9;
        for (const EbrVertex& v : box.vertices) {
            // Large copy: scale 5. Eye space after the half turn: (x, -y, -(d + 5z)) - camera.
            const P3 large = ndc({5.0 * v.x, -5.0 * v.y, -(d + 5.0 * v.z) - 230});
            EXPECT_GT(large.z, 1) << "d=" << d;
            EXPECT_LT(large.z, 1000) << "large copy beyond the far plane at d=" << d;
            if (v.z == nearest) {
                EXPECT_LT(-(d + 5.0 * v.z), -120) << "large copy reaches into the scene at d=" << d;
                minX = std::min(minX, std::fabs(large.x));
                minY = std::min(minY, std::fabs(large.y));
            }
            // Small copy: translate (100, -100, -10), scale 0.5.
            const P3 small = ndc({100 + 0.5 * v.x, -(-100 + 0.5 * v.y), -(d - 10 + 0.5 * v.z) - 230});
            EXPECT_LT(std::fabs(small.x), 1) << "small copy clipped at d=" << d;
            EXPECT_LT(std::fabs(small.y), 1) << "small copy clipped at d=" << d;
            EXPECT_GT(small.z, 1);
        }
        // The opening's rim lies outside the screen on every side: the room fills the view.
        EXPECT_GE(minX, 1) << "d=" << d;
        EXPECT_GE(minY, 1) << "d=" << d;
    }
}

}  // namespace
