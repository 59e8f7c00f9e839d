// Mesh shapes of the demo: tubes along closed curves, latitude/longitude spheres and boxes
// built face by face, all in double precision and stored as float32.
#include "demo_meshes.h"

#include "demo_assets.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace {

const double kPi = 3.14159265358979323846;

struct V3 {
    double x, y, z;
};

V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 mul(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross3(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// Collects one part; triangles go in counter-clockwise as seen from their front.
class PartBuilder {
public:
    explicit PartBuilder(const char* name) { part_.name = name; }

    uint32_t vertex(V3 p, double u, double v) {
        part_.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y),
                                  static_cast<float>(p.z), static_cast<float>(u),
                                  static_cast<float>(v)});
        return static_cast<uint32_t>(part_.vertices.size() - 1);
    }

    void triangle(uint32_t a, uint32_t b, uint32_t c) { part_.indices.insert(part_.indices.end(), {a, b, c}); }

    // Corners as seen from the front: top left, bottom left, bottom right, top right.
    void quad(uint32_t tl, uint32_t bl, uint32_t br, uint32_t tr) {
        triangle(tl, bl, br);
        triangle(tl, br, tr);
    }

    EbrPart take() { return std::move(part_); }

private:
    EbrPart part_;
};

// A tube of circular section along a closed curve given for phi in [0, 2 pi). The section
// turns with the curve's Frenet frame, so the curve must bend everywhere. Welded: the grid
// wraps round in both directions and shares every vertex (texture coordinates jump at the
// seams; for sphere-mapped use). Otherwise the seams repeat positions under their own
// indices so that u runs on to uRepeat and v to vRepeat.
template <typename Curve>
void addTube(PartBuilder& b, Curve curve, int segments, int sides, double radius, bool welded,
             double uRepeat, double vRepeat) {
    const int columns = welded ? segments : segments + 1;
    const int rows = welded ? sides : sides + 1;
    std::vector<uint32_t> grid(static_cast<size_t>(columns) * rows);
    for (int i = 0; i < columns; ++i) {
        const double phi = 2 * kPi * (i % segments) / segments;
        const double h = 1e-4;
        const V3 c = curve(phi);
        const V3 before = curve(phi - h);
        const V3 after = curve(phi + h);
        const V3 tangent = unit(after - before);
        const V3 bend = (after - c * 2.0) + before;
        const V3 normal = unit(bend - tangent * dot(bend, tangent));
        const V3 binormal = cross3(tangent, normal);
        for (int j = 0; j < rows; ++j) {
            const double theta = 2 * kPi * (j % sides) / sides;
            const V3 p = c + (normal * std::cos(theta) + binormal * std::sin(theta)) * radius;
            grid[static_cast<size_t>(i) * rows + j] =
                b.vertex(p, uRepeat * i / segments, vRepeat * j / sides);
        }
    }
    // With (tangent, normal, binormal) right-handed, theta-then-phi order faces outward.
    auto at = [&](int i, int j) { return grid[static_cast<size_t>(i % columns) * rows + j % rows]; };
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < sides; ++j) {
            b.triangle(at(i, j), at(i, j + 1), at(i + 1, j + 1));
            b.triangle(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        }
    }
}

// One face of a box centred at `centre` with half sizes `half`: the face lies on the side
// `side` (a unit axis); `right` and `up` (unit axes) orient it and its picture as seen from
// its front, whose normal is right × up: outward when that equals `side`, inward otherwise.
void addBoxFace(PartBuilder& b, V3 centre, V3 half, V3 side, V3 right, V3 up) {
    auto corner = [&](double s, double t) {
        return centre + mul(side + right * s + up * t, half);
    };
    const uint32_t tl = b.vertex(corner(-1, 1), 0, 0);
    const uint32_t bl = b.vertex(corner(-1, -1), 0, 1);
    const uint32_t br = b.vertex(corner(1, -1), 1, 1);
    const uint32_t tr = b.vertex(corner(1, 1), 1, 0);
    b.quad(tl, bl, br, tr);
}

struct FaceAxes {
    V3 side, right, up;
};

// The six faces seen from outside, each picture upright for a viewer with +y up (top and
// bottom faces have their top toward -z and +z).
const std::array<FaceAxes, 6> kOutwardFaces = {{
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
}};

enum class Facing { outward, inward };

// A box of six separate faces (hard edges), each face carrying the whole picture. Inward
// faces show their picture upright to a viewer for whom -y is up.
EbrPart box(const char* name, V3 centre, V3 half, Facing facing) {
    PartBuilder b(name);
    for (const FaceAxes& f : kOutwardFaces) {
        if (facing == Facing::outward)
            addBoxFace(b, centre, half, f.side, f.right, f.up);
        else
            addBoxFace(b, centre, half, f.side, f.right, f.up * -1.0);
    }
    return b.take();
}

}  // namespace

std::vector<EbrPart> makeIntroKnot() {
    PartBuilder b("knot");
    auto trefoil = [](double phi) {
        const double r = 2 + std::cos(3 * phi);
        return V3{r * std::cos(2 * phi), r * std::sin(2 * phi), std::sin(3 * phi)} * 14.0;
    };
    addTube(b, trefoil, 240, 20, 7.5, true, 1, 1);
    return {b.take()};
}

std::vector<EbrPart> makeSpareBox() { return {box("box", {0, 0, 0}, {10, 10, 10}, Facing::outward)}; }

std::vector<EbrPart> makeRedSphere() {
    const int rings = 32;
    const int segments = 48;
    const double radius = 34;
    PartBuilder b("sphere");
    auto point = [&](int k, int j) {
        const double theta = kPi * k / rings;
        const double phi = 2 * kPi * (j % segments) / segments;
        return V3{std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi)} * radius;
    };
    // Rows 1 .. rings-1, each with a repeated seam column so that u runs from 0 to 1.
    std::vector<uint32_t> row((rings - 1) * (segments + 1));
    for (int k = 1; k < rings; ++k)
        for (int j = 0; j <= segments; ++j)
            row[(k - 1) * (segments + 1) + j] = b.vertex(point(k, j), double(j) / segments, double(k) / rings);
    auto at = [&](int k, int j) { return row[(k - 1) * (segments + 1) + j]; };
    for (int j = 0; j < segments; ++j) {
        const uint32_t north = b.vertex(point(0, 0), (j + 0.5) / segments, 0);
        b.triangle(north, at(1, j), at(1, j + 1));
        const uint32_t south = b.vertex(point(rings, 0), (j + 0.5) / segments, 1);
        b.triangle(at(rings - 1, j), south, at(rings - 1, j + 1));
    }
    for (int k = 1; k < rings - 1; ++k)
        for (int j = 0; j < segments; ++j)
            b.quad(at(k, j), at(k + 1, j), at(k + 1, j + 1), at(k, j + 1));
    return {b.take()};
}

std::vector<EbrPart> makeRingTorus() {
    PartBuilder b("ring");
    auto circle = [](double phi) { return V3{std::cos(phi), std::sin(phi), 0} * 5.5; };
    addTube(b, circle, 12, 6, 1.2, false, 3, 1);
    return {b.take()};
}

std::vector<EbrPart> makeRoundedCube() {
    const int n = 4;  // grid cells along each edge of a face
    const double half = 3.2;
    PartBuilder b("rounded cube");
    // Lattice points on the cube's surface, shared by every face that touches them.
    std::map<std::array<int, 3>, uint32_t> lattice;
    auto vertexAt = [&](V3 c) {
        const std::array<int, 3> key = {int(std::lround((c.x + 1) * n / 2)), int(std::lround((c.y + 1) * n / 2)),
                                        int(std::lround((c.z + 1) * n / 2))};
        auto found = lattice.find(key);
        if (found != lattice.end()) return found->second;
        // Pulled onto |x|^4 + |y|^4 + |z|^4 = 1: flat-ish faces with smoothly rounded edges.
        const double norm = std::pow(std::pow(c.x, 4) + std::pow(c.y, 4) + std::pow(c.z, 4), 0.25);
        const V3 p = c * (half / norm);
        const V3 d = unit(p);
        const uint32_t index = b.vertex(p, 0.5 + std::atan2(d.x, d.z) / (2 * kPi), std::acos(d.y) / kPi);
        lattice.emplace(key, index);
        return index;
    };
    for (const FaceAxes& f : kOutwardFaces) {
        auto corner = [&](int i, int j) {
            return vertexAt(f.side + f.right * (-1.0 + 2.0 * i / n) + f.up * (-1.0 + 2.0 * j / n));
        };
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) b.quad(corner(i, j + 1), corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
    }
    return {b.take()};
}

std::vector<EbrPart> makePanel() { return {box("panel", {0, 0, 0}, {6.5, 2, 0.3}, Facing::outward)}; }

std::vector<EbrPart> makeInwardBox() {
    return {box("room", {0, 0, 65}, {56, 39.3, 45}, Facing::inward)};
}

const std::vector<MeshRecipe>& meshRecipes() {
    static const std::vector<MeshRecipe> recipes = {
        {demo_file::b2, makeIntroKnot},     {demo_file::box, makeSpareBox},
        {demo_file::hisphere, makeRedSphere}, {demo_file::ledd, makeRingTorus},
        {demo_file::zkube, makeRoundedCube}, {demo_file::smult, makePanel},
        {demo_file::okube, makeInwardBox},
    };
    return recipes;
}
