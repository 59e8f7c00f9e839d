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
    // The sweep would have cost more than what was left of the budget: no triangles, and the
    // budget as it was.
    bool overBudget = false;
};

// The sweep's time grows with the corners times the edges a line across the face meets: with
// the square of the corners on faces of many side-by-side spikes (a comb, a star): 0.1 s to
// 1 s for 10 000 corners (from_obj_bench, busy machine), a hundred times that for 100 000,
// where a convex face of any size takes no time at all. The OBJ reader refuses faces larger
// than this.
constexpr size_t maxPolygonCorners = 10000;

// What the sweep may cost over a whole file, in the units of the estimate triangulatePolygon
// makes before it starts one: about 1 to 2.5 ns each on one core of a 2020s desktop, whatever
// the face, 3 at worst (from_obj_bench prints faces of each kind). A face that crosses itself costs far
// more than its corners suggest: each of its crossings is a vertex of the sweep, and a star of
// 999 corners, each edge nearly a diameter, crosses itself half a million times, a minute's
// work. This budget is a few seconds of sweeping: a model's concave faces of real-world shapes
// fit many times over (a face of 10 000 spikes takes a sixth of it, a concave quad a
// 200 000th), while faces crossing themselves so often, or countless faces of that size,
// do not.
constexpr uint64_t maxTriangulationWork = 800000000;

// Triangulates a face given by its corner positions, in order, without repeating the first.
// Convex faces (the common case) take a fan, a quad its shorter diagonal, without the sweep.
// With a budget, the sweep's cost is estimated first, in time proportional to the corners
// and the pairs of edges side by side along the sweep (never more than the estimate itself):
// over *budget, the face is left untouched (overBudget); otherwise it is taken off *budget.
PolygonTriangulation triangulatePolygon(const std::vector<std::array<double, 3>>& corners,
                                        uint64_t* budget = nullptr);
