// One polygon face of a model split into triangles between its own corners, right for concave
// faces too: GLU's tessellator (a sweep over the face's plane) does the work.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct PolygonTriangulation {
    // Three corner numbers (0 = the face's first corner) per triangle, wound as the face
    // runs: seen from the side where the face's corners run counter-clockwise, so is every
    // triangle. For a simple polygon of n corners, n - 2 triangles covering exactly its area.
    std::vector<uint32_t> triangles;
    // The face crosses itself: its triangles cover the regions it encloses, the crossings
    // moved to a nearby corner (no corner is added).
    bool selfIntersecting = false;
    // The face has no area (all corners on a line or at one point), or the tessellator gave
    // up: its triangles are a fan from the first corner, as flat as the face.
    bool degenerate = false;
};

// The sweep's time grows with the corners times the edges a line across the face meets: with
// the square of the corners on faces of many side-by-side spikes (a comb, a star): 0.1 s to
// 1 s for 10 000 corners (from_obj_bench, busy machine), a hundred times that for 100 000,
// where a convex face of any size takes no time at all. The OBJ reader refuses
// faces larger than this, and more such work in one file than one face of this size.
constexpr size_t maxPolygonCorners = 10000;

// Triangulates a face given by its corner positions, in order, without repeating the first.
// Convex faces (the common case) take a fan, a quad its shorter diagonal, without the sweep.
PolygonTriangulation triangulatePolygon(const std::vector<std::array<double, 3>>& corners);
