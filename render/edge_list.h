// Edge lists: for every triangle edge of a mesh, the face across it or a mark that
// the edge is open. Shadow volumes and soft bodies walk them. Built once at set-up;
// deciding which objects need one is the scene set-up's job.
#pragma once
#include <cstdint>
#include <vector>

#include "render/scene.h"

enum class EdgeListStatus : uint8_t {
    Built,
    TooManyFaces,   // face numbers above MaxEdgeListFaces collide with the open marks
    BadFace,        // a face names a vertex the mesh does not have
    TooManyPairs,   // more entries than three per face: faces pile up on shared edges
    TooCrowded,     // so many faces share positions that the search would take minutes
};

// A sentence for messages ("has more than 65533 faces").
const char* edgeListStatusText(EdgeListStatus status);

// The rule both searches follow, face q against every other face r in index order:
// the first two coincidences of a corner of q with a corner of r (q's corners 0..2,
// each against r's corners 0..2; coincide = same index or exactly equal position)
// make an edge when they lie at two different corners a < b of q. The pair (q, r) is
// appended unless (r, q) is already listed, and edge k of q ({0,1} -> 0, {1,2} -> 1,
// {2,0} -> 2) counts as shared. Then each edge of q that no face shares is appended
// as (q, OpenEdgeMark + k), k ascending.
//
// The fast search: candidate faces come from groups of exactly equal positions
// (-0.0 and +0.0 together, a NaN position only with its own index), then the same
// pair test in the same order. `out` is emptied on failure.
EdgeListStatus findEdges(const Vec3* positions, int32_t vertexCount, const int32_t* faces, int32_t faceCount,
                         std::vector<EdgeEntry>& out);
// The same list by testing every pair of faces (tests and benchmarks compare with it).
// It has no crowding limit.
EdgeListStatus findEdgesQuadratic(const Vec3* positions, int32_t vertexCount, const int32_t* faces,
                                  int32_t faceCount, std::vector<EdgeEntry>& out);

// The object's edge list (`edges`, `edgeCount`) from its current mesh. Dummies get
// none. On failure the list is empty.
EdgeListStatus buildEdgeList(Object& object);
