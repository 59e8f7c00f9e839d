// Figures about a loaded mesh for a demo maker: its extent, its size about the origin that
// it turns about, whether its parts are closed surfaces, which way a closed one faces and so
// whether it is a room; and whether a file's first bytes could begin an ".ebr" file at all.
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

// The volume a closed surface of these parts encloses, signed: the sum over its triangles of
// p0 · (p1 × p2) / 6. Positive when the faces point outward (counter-clockwise seen from
// outside), negative when they point inward. Meaningless for an open surface. A result lost
// in the rounding of the sum (a flat surface, faces back to back) is 0.
double enclosedVolume(const std::vector<const MeshPart*>& parts);

// Whether the surface of these parts is a room, a model made to be seen from inside: closed,
// consistently wound (openEdges is 0) and facing inward as a whole (enclosedVolume is
// negative), every face pointing into the space it encloses. Such a model is drawn right
// from inside and culled away from outside, which a model meant for the outside never wants.
bool isRoom(const std::vector<const MeshPart*>& parts);

// Whether the first `size` bytes of a file (16 are enough) could begin an ".ebr" file, which
// has no magic number: false when it names parts and the head of its first part asks for
// more vertices, triangles or name bytes than the largest file the demo reads could hold, as
// the first bytes of a text file, a picture or most other files do. A file too short to show
// a part head, or naming no parts, is left to the reader, whose faults say what is wrong.
bool startsLikeEbr(const uint8_t* bytes, size_t size);
