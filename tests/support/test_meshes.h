// Small meshes that the tests write as ".ebr" files: one triangle, a flat quad, a box; and
// OBJ faces of the shapes that cost most to split into triangles, for the tests and benchmarks
// of ebr-tool from-obj.
#pragma once

#include "ebr_writer.h"

#include <string>

// The triangle (0,0,0), (1,0,0), (0,1,0) with texture coordinates equal to x and y, facing +z.
EbrPart triangleMesh(const std::string& name = "triangle");
// A quad in the plane z = 0 from (x0, y0) to (x1, y1), counter-clockwise seen from +z, every
// texture coordinate (s, t).
EbrPart quadMesh(float x0, float y0, float x1, float y1, float s = 0.0f, float t = 0.0f);
// An axis-aligned box of half-sides hx, hy, hz about the origin, its faces outward and
// counter-clockwise, each face's texture running 0 to 1.
EbrPart boxMesh(float hx, float hy, float hz);

// OBJ text: n positions on the unit circle in the plane z = 0 and `faces` faces each naming all
// of them in order, position i at angle 2 pi i k / n: a star that crosses itself n (k - 1)
// times when k and n share no factor (k = n / 2 makes each edge nearly a diameter, the worst
// case of the sweep); k = 1 a convex polygon; k = 0 a polygon of n spikes (every other position
// drawn in to radius 0.9) that never crosses itself.
std::string starFacesObj(int n, int k, int faces);

// OBJ text: one face of n corners zigzagging between y = 0 and y = 1 as x runs from 0 to 1,
// closed by the edge back to the first corner, which crosses every tooth: no net area, and a
// crossing on every edge.
std::string zigzagFaceObj(int n);

// Writes an OBJ file of a torus of rings × segments quads, for the benchmarks' large models:
// positions wrap both ways, texture coordinates have one more row and column, so both wraps
// are seams. False when the file cannot be written.
bool writeTorusObj(const std::string& path, int rings, int segments);
