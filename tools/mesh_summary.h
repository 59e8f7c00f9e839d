// Figures about a loaded mesh for a demo maker: its extent, its size about the origin that
// it turns about, and whether its parts are closed surfaces.
#pragma once

#include "mesh.h"

#include <memory>
#include <vector>

struct MeshBounds {
    long vertices = 0;  // over all parts; when 0 the rest is meaningless
    Vec3 low{0, 0, 0}, high{0, 0, 0};
    // The largest distance of a vertex from the origin: the model is drawn, turned and
    // placed about its own origin, so this is what has to fit the view.
    float radius = 0.0f;
};

MeshBounds meshBounds(const std::vector<std::unique_ptr<MeshPart>>& parts);

// Edges of a surface made of these parts that are not shared by exactly two of its
// triangles running opposite ways: 0 for a closed, consistently wound surface. Corners are
// matched by position, across the parts given, so a texture seam or the border between two
// parts does not open a surface. Degenerate triangles (two corners at one position) are left
// out.
long openEdges(const std::vector<const MeshPart*>& parts);
