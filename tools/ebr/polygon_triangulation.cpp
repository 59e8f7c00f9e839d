// Face triangulation: a fan for strictly convex faces, GLU's tessellator for the rest, its
// triangles mapped back to the face's own corners, after an estimate of what it will cost.
#include "polygon_triangulation.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace {

using Point = std::array<double, 3>;

// Newell's normal: points to the side from which the corners run counter-clockwise; its
// length is twice the face's area (for a hasArea face).
Point newellNormal(const std::vector<Point>& p) {
    Point n{0, 0, 0};
    for (size_t i = 0; i < p.size(); ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return n;
}

// The two axes of the plane the face is seen in: the normal's largest component left out, as
// the tessellator does.
struct PlaneAxes {
    int u, v;
    int drop;  // the axis the face is flattest along
};

PlaneAxes planeAxes(const Point& normal) {
    int drop = 0;
    for (int a = 1; a < 3; ++a)
        if (std::fabs(normal[a]) > std::fabs(normal[drop])) drop = a;
    return {(drop + 1) % 3, (drop + 2) % 3, drop};
}

// True when every corner turns the same way, strictly, and the turns add up to one round:
// a fan from any corner then covers the face exactly.
bool strictlyConvex(const std::vector<Point>& p, const Point& normal) {
    const auto [u, v, drop] = planeAxes(normal);
    const double sense = normal[drop] > 0 ? 1.0 : -1.0;
    double turning = 0.0;
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& a = p[(i + n - 1) % n];
        const Point& b = p[i];
        const Point& c = p[(i + 1) % n];
        const double e0u = b[u] - a[u], e0v = b[v] - a[v], e1u = c[u] - b[u], e1v = c[v] - b[v];
        const double cross = sense * (e0u * e1v - e0v * e1u);
        if (!(cross > 0.0)) return false;
        if (n > 4) turning += std::atan2(cross, e0u * e1u + e0v * e1v);
    }
    // Four turns each less than half a round add up to one round exactly when all go the
    // same way, so a quad (the common face) needs no angles.
    return n <= 4 || std::fabs(turning - 2.0 * M_PI) < 1e-6;
}

double squaredDistance(const Point& a, const Point& b) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// What the tessellator's callbacks fill in.
struct Sweep {
    const std::vector<Point>* points;
    std::vector<uint32_t> corners;  // each vertex's data: its corner number
    PolygonTriangulation* result;
    double touch;  // squared distance under which a crossing lies at a corner
    bool failed = false;
};

void GLAPIENTRY onBegin(GLenum, void*) {}
void GLAPIENTRY onEdgeFlag(GLboolean, void*) {}  // asks for separate triangles only

void GLAPIENTRY onVertex(void* vertex, void* data) {
    static_cast<Sweep*>(data)->result->triangles.push_back(*static_cast<uint32_t*>(vertex));
}

// Where edges cross or corners coincide the tessellator wants a new vertex; the nearest of the
// corners involved stands in for it. Coinciding corners (a face that touches itself, such as a
// ring cut open to one polygon) are not a crossing.
void GLAPIENTRY onCombine(GLdouble coords[3], void* vertices[4], GLfloat weights[4], void** out, void* data) {
    Sweep* sweep = static_cast<Sweep*>(data);
    const Point at{coords[0], coords[1], coords[2]};
    int nearest = -1;
    double best = INFINITY;
    for (int i = 0; i < 4; ++i) {
        if (!vertices[i] || !(weights[i] > 0.0f)) continue;
        const double d = squaredDistance(at, (*sweep->points)[*static_cast<uint32_t*>(vertices[i])]);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    if (nearest < 0) nearest = 0;
    if (!(best <= sweep->touch)) sweep->result->selfIntersecting = true;
    *out = vertices[nearest];
}

void GLAPIENTRY onError(GLenum, void* data) { static_cast<Sweep*>(data)->failed = true; }

void fan(size_t n, std::vector<uint32_t>& triangles) {
    for (uint32_t k = 1; k + 1 < n; ++k) triangles.insert(triangles.end(), {0, k, k + 1});
}

// The most edges that a line across `axis` meets, touching ones included.
uint64_t widest(const std::vector<Point>& p, int axis) {
    const size_t n = p.size();
    std::vector<std::pair<double, int>> ends;  // (where, +1 for an edge's start, -1 for its end)
    ends.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        const double a = p[i][axis], b = p[(i + 1) % n][axis];
        ends.push_back({std::min(a, b), 1});
        ends.push_back({std::max(a, b), -1});
    }
    // At one place, edges starting there meet those ending there.
    std::sort(ends.begin(), ends.end(), [](const auto& x, const auto& y) {
        return x.first < y.first || (x.first == y.first && x.second > y.second);
    });
    int64_t open = 0, most = 0;
    for (const auto& end : ends) most = std::max(most, open += end.second);
    return static_cast<uint64_t>(most);
}

// Which side of the line through a and b the point c lies on: 1, -1, or 0 on it.
int side(const Point& a, const Point& b, const Point& c, int u, int v) {
    const double d = (b[u] - a[u]) * (c[v] - a[v]) - (b[v] - a[v]) * (c[u] - a[u]);
    return (d > 0) - (d < 0);
}

// The sweep's cost in the units of maxTriangulationWork, fitted to GLU's tessellator over
// faces of every kind (from_obj_bench): a share per face and per corner; per corner the edges
// it may be compared with (the corners, the most edges a sweep line meets); four times that per
// corner that repeats another's position (the tessellator merges them one by one); and for
// each pair of edges that cross, a share and sixteen times the edges: the crossing is a vertex
// of the sweep with its own splits and merges. `facing` picks the plane the face is looked at
// in. Counting stops once the cost is over `limit`. The work of counting is proportional to
// the pairs of edges side by side along the plane's first axis, which the estimate already
// charges for.
uint64_t sweepWork(const std::vector<Point>& p, const Point& facing, uint64_t limit) {
    const size_t n = p.size();
    const PlaneAxes plane = planeAxes(facing);
    const uint64_t across = std::max(widest(p, plane.u), widest(p, plane.v));
    std::vector<Point> positions = p;
    std::sort(positions.begin(), positions.end());
    uint64_t repeated = 0;
    for (size_t i = 1; i < n; ++i) repeated += positions[i] == positions[i - 1];
    uint64_t work = 1500 + n * (n + across + 600) + 4 * repeated * n;
    if (work > limit) return work;

    // Proper crossings: two edges with each one's ends strictly on either side of the other.
    // Edges that share a corner never cross so.
    const uint64_t perCrossing = 800 + 16 * (n + across);
    std::vector<uint32_t> order(n);
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    auto low = [&](uint32_t e) { return std::min(p[e][plane.u], p[(e + 1) % n][plane.u]); };
    auto high = [&](uint32_t e) { return std::max(p[e][plane.u], p[(e + 1) % n][plane.u]); };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return low(a) < low(b); });
    for (size_t k = 0; k < n; ++k) {
        const uint32_t e = order[k];
        const Point &a = p[e], &b = p[(e + 1) % n];
        const double end = high(e);
        for (size_t m = k + 1; m < n && low(order[m]) <= end; ++m) {
            const Point &c = p[order[m]], &d = p[(order[m] + 1) % n];
            if (side(a, b, c, plane.u, plane.v) * side(a, b, d, plane.u, plane.v) < 0 &&
                side(c, d, a, plane.u, plane.v) * side(c, d, b, plane.u, plane.v) < 0) {
                work += perCrossing;
                if (work > limit) return work;
            }
        }
    }
    return work;
}

}  // namespace

PolygonTriangulation triangulatePolygon(const std::vector<Point>& corners, uint64_t* budget) {
    PolygonTriangulation result;
    const size_t n = corners.size();
    if (n < 3) return result;
    if (n == 3) {
        result.triangles = {0, 1, 2};
        return result;
    }
    const Point normal = newellNormal(corners);
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    double extent = 0.0;
    for (const Point& p : corners) extent = std::max(extent, squaredDistance(p, corners[0]));
    // Without a net area (all corners on a line, or a figure eight whose halves cancel) the
    // tessellator finds the plane itself.
    const bool hasArea = length > 1e-12 * extent && std::isfinite(length);
    if (hasArea && strictlyConvex(corners, normal)) {
        if (n == 4 && squaredDistance(corners[1], corners[3]) < squaredDistance(corners[0], corners[2]))
            result.triangles = {0, 1, 3, 1, 2, 3};
        else
            fan(n, result.triangles);
        return result;
    }

    if (budget) {
        // Without a net area the normal says nothing: the face is looked at across its
        // thinnest extent, where its edges show their crossings.
        Point facing = normal;
        if (!hasArea) {
            Point low = corners[0], high = corners[0];
            for (const Point& p : corners)
                for (int a = 0; a < 3; ++a) {
                    low[a] = std::min(low[a], p[a]);
                    high[a] = std::max(high[a], p[a]);
                }
            int thinnest = 0;
            for (int a = 1; a < 3; ++a)
                if (high[a] - low[a] < high[thinnest] - low[thinnest]) thinnest = a;
            facing = {0, 0, 0};
            facing[thinnest] = 1;
        }
        const uint64_t work = sweepWork(corners, facing, *budget);
        if (work > *budget) {
            result.overBudget = true;
            return result;
        }
        *budget -= work;
    }

    Sweep sweep;
    sweep.points = &corners;
    sweep.result = &result;
    sweep.touch = 1e-20 * extent;
    sweep.corners.resize(n);
    for (uint32_t i = 0; i < n; ++i) sweep.corners[i] = i;
    result.triangles.reserve(3 * (n - 2));
    GLUtesselator* tess = gluNewTess();
    if (!tess) {
        result.degenerate = true;
        fan(n, result.triangles);
        return result;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(onBegin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(onEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(onVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(onCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(onError));
    // Non-zero: a region the face winds around twice is covered too, a hole it leaves (a ring
    // cut open, wound the other way inside) is not.
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    if (hasArea) gluTessNormal(tess, normal[0] / length, normal[1] / length, normal[2] / length);
    gluTessBeginPolygon(tess, &sweep);
    gluTessBeginContour(tess);
    for (uint32_t i = 0; i < n; ++i)
        gluTessVertex(tess, const_cast<GLdouble*>(corners[i].data()), &sweep.corners[i]);
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (sweep.failed || result.triangles.size() % 3 != 0 || result.triangles.empty()) {
        result.triangles.clear();
        result.degenerate = true;
        fan(n, result.triangles);
    }
    return result;
}
