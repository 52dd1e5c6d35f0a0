// Edge-list construction: the pair test, the quadratic search and the grouped one.
#include "render/edge_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Candidate pair tests the grouped search may run before it gives up on a mesh
// whose faces crowd onto the same positions (a fan of 8000 faces round one point
// still fits).
constexpr int64_t MaxPairTests = 64'000'000;

// Edge number of the corner pair a < b.
int edgeOfCorners(int a, int b) { return a == 0 ? (b == 1 ? 0 : 2) : 1; }

// The edge of q that r shares, or -1 (see findEdges).
int sharedEdge(const Vec3* p, const int32_t* q, const int32_t* r) {
    // `first` holds q's corner in the first coincidence, and the second coincidence ends the
    // search. Example: q's corner 0 meets r's corner 1, then q's corner 2 meets r's corner 0,
    // giving edge 2. If both coincidences fall on the same corner of q, the answer is -1 and no
    // later corner is tried.
    int first = -1;
    for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 3; ++t)
            if (sameVertex(p, q[s], r[t])) {
                if (first < 0) {
                    first = s;
                } else {
                    return s != first ? edgeOfCorners(first, s) : -1;
                }
            }
    return -1;
}

bool facesValid(int32_t vertexCount, const int32_t* faces, int32_t faceCount) {
    // Every corner index is bounded here, so the searches index positions without further checks.
    // faceCount * 3 is formed in 64 bits.
    for (int64_t i = 0; i < int64_t(faceCount) * 3; ++i)
        if (faces[i] < 0 || faces[i] >= vertexCount) return false;
    return true;
}

EdgeListStatus checkInput(int32_t vertexCount, const int32_t* faces, int32_t faceCount) {
    // The face count is checked first, so an oversized mesh is refused before its faces are
    // scanned. Face numbers are later stored in 16 bits.
    if (faceCount > MaxEdgeListFaces) return EdgeListStatus::TooManyFaces;
    if (!facesValid(vertexCount, faces, faceCount)) return EdgeListStatus::BadFace;
    return EdgeListStatus::Built;
}

// Called after all of q's partners are tested. Each edge k that no face shared becomes (q,
// OpenEdgeMark + k), in ascending k.
void appendOpenEdges(int32_t q, const bool shared[3], std::vector<EdgeEntry>& out) {
    for (int k = 0; k < 3; ++k)
        if (!shared[k]) out.push_back({uint16_t(q), uint16_t(OpenEdgeMark + k)});
}

// A position's bits with -0.0 folded onto +0.0, for grouping equal positions.
struct PositionKey3 {
    uint32_t x, y, z;
    // The defaulted comparison orders keys by x bits, then y, then z. That order is not numeric,
    // but it puts equal bit patterns next to each other, which is all the grouping needs.
    auto operator<=>(const PositionKey3&) const = default;
};

uint32_t floatBits(float f) {
    // -0.0 compares equal to 0.0, so both zeros are rewritten to +0.0 and give the same bits. NaNs
    // are filtered out before any key is made.
    if (f == 0.0f) f = 0.0f;
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Group number of every vertex: equal for exactly equal positions; a position with
// a NaN equals nothing, so such a vertex gets a group of its own.
std::vector<int32_t> positionGroups(const Vec3* p, int32_t vertexCount) {
    std::vector<int32_t> order;
    std::vector<int32_t> group(size_t(vertexCount), -1);
    order.reserve(size_t(vertexCount));
    int32_t groups = 0;
    for (int32_t i = 0; i < vertexCount; ++i) {
        // NaN vertices take the first group numbers, one each, and never enter the sort.
        if (std::isnan(p[i].x) || std::isnan(p[i].y) || std::isnan(p[i].z)) group[size_t(i)] = groups++;
        else order.push_back(i);
    }
    auto key = [&](int32_t i) { return PositionKey3{floatBits(p[i].x), floatBits(p[i].y), floatBits(p[i].z)}; };
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
    for (size_t i = 0; i < order.size(); ++i) {
        // A new group starts wherever the key changes between sorted neighbours. Example:
        // positions A, B, A, NaN, with A's key below B's. Vertex 3 gets group 0, the order is 0,
        // 2, 1, so vertices 0 and 2 get group 1 and vertex 1 gets group 2.
        if (i == 0 || key(order[i]) != key(order[i - 1])) ++groups;
        group[size_t(order[i])] = groups - 1;
    }
    return group;
}

}  // namespace

const char* edgeListStatusText(EdgeListStatus status) {
    switch (status) {
        case EdgeListStatus::Built: return "has an edge list";
        case EdgeListStatus::TooManyFaces: return "has more than 65533 faces, too many for an edge list";
        case EdgeListStatus::BadFace: return "has a face with a vertex number outside its vertices";
        case EdgeListStatus::TooManyPairs: return "has more faces meeting on its edges than an edge list holds";
        case EdgeListStatus::TooCrowded: return "has too many faces meeting at the same positions for an edge list";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

EdgeListStatus findEdgesQuadratic(const Vec3* positions, int32_t vertexCount, const int32_t* faces,
                                  int32_t faceCount, std::vector<EdgeEntry>& out) {
    out.clear();
    EdgeListStatus status = checkInput(vertexCount, faces, faceCount);
    if (status != EdgeListStatus::Built) return status;
    // The cap allows three entries per face. A longer list can only come from several faces
    // meeting on the same edges.
    const size_t cap = size_t(faceCount) * 3;
    for (int32_t q = 0; q < faceCount; ++q) {
        bool shared[3] = {false, false, false};
        for (int32_t r = 0; r < faceCount; ++r) {
            if (r == q) continue;
            int k = sharedEdge(positions, faces + 3 * q, faces + 3 * r);
            if (k < 0) continue;
            // The reverse pair is found by scanning everything listed so far.
            bool listed = std::any_of(out.begin(), out.end(), [&](const EdgeEntry& e) {
                return (e.face == q && e.other == r) || (e.face == r && e.other == q);
            });
            if (!listed) {
                out.push_back({uint16_t(q), uint16_t(r)});
                if (out.size() > cap) {
                    out.clear();
                    return EdgeListStatus::TooManyPairs;
                }
            }
            // Edge k counts as shared even when the pair was already listed from r's side.
            shared[k] = true;
        }
        appendOpenEdges(q, shared, out);
        if (out.size() > cap) {
            out.clear();
            return EdgeListStatus::TooManyPairs;
        }
    }
    return EdgeListStatus::Built;
}

EdgeListStatus findEdges(const Vec3* positions, int32_t vertexCount, const int32_t* faces, int32_t faceCount,
                         std::vector<EdgeEntry>& out) {
    out.clear();
    EdgeListStatus status = checkInput(vertexCount, faces, faceCount);
    if (status != EdgeListStatus::Built) return status;

    // Faces by position group (each face once per distinct group of its corners).
    std::vector<int32_t> group = positionGroups(positions, vertexCount);
    // The group count is one more than the highest group number, and zero when there are no
    // vertices.
    int32_t groups = 0;
    for (int32_t g : group) groups = std::max(groups, g + 1);
    // Fills g with the groups of f's three corners and returns how many are distinct. For example,
    // groups {5, 5, 7} give 1 + 0 + 1 = 2.
    auto faceGroups = [&](int32_t f, int32_t (&g)[3]) {
        for (int c = 0; c < 3; ++c) g[c] = group[size_t(faces[3 * f + c])];
        return 1 + (g[1] != g[0]) + (g[2] != g[0] && g[2] != g[1]);
    };
    // This is a counting sort of faces into groups. start[g + 1] first counts group g's faces; the
    // running sum then makes members[start[g], start[g + 1]) the faces of group g.
    std::vector<int32_t> start(size_t(groups) + 1, 0);
    for (int32_t f = 0; f < faceCount; ++f) {
        int32_t g[3];
        faceGroups(f, g);
        ++start[size_t(g[0]) + 1];
        if (g[1] != g[0]) ++start[size_t(g[1]) + 1];
        if (g[2] != g[0] && g[2] != g[1]) ++start[size_t(g[2]) + 1];
    }
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<int32_t> members(size_t(start.back()));
    // `fill` is each group's next free slot. Faces are placed in ascending order, so every group's
    // list is sorted.
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int32_t f = 0; f < faceCount; ++f) {
        int32_t g[3];
        faceGroups(f, g);
        members[size_t(fill[size_t(g[0])]++)] = f;
        if (g[1] != g[0]) members[size_t(fill[size_t(g[1])]++)] = f;
        if (g[2] != g[0] && g[2] != g[1]) members[size_t(fill[size_t(g[2])]++)] = f;
    }

    // The work is known before it starts: refuse a mesh that would take minutes.
    int64_t tests = 0;
    for (int32_t f = 0; f < faceCount; ++f) {
        int32_t g[3];
        faceGroups(f, g);
        // Each face adds the sizes of its distinct groups, itself included, which is how many
        // candidates it will test before repeats are removed. For example, groups of 6, 6 and 2
        // faces add 14.
        tests += start[size_t(g[0]) + 1] - start[size_t(g[0])];
        if (g[1] != g[0]) tests += start[size_t(g[1]) + 1] - start[size_t(g[1])];
        if (g[2] != g[0] && g[2] != g[1]) tests += start[size_t(g[2]) + 1] - start[size_t(g[2])];
    }
    if (tests > MaxPairTests) return EdgeListStatus::TooCrowded;

    const size_t cap = size_t(faceCount) * 3;
    std::vector<int32_t> candidates;
    for (int32_t q = 0; q < faceCount; ++q) {
        int32_t g[3];
        int distinct = faceGroups(q, g);
        candidates.clear();
        for (int c = 0; c < 3; ++c) {
            if ((c == 1 && g[1] == g[0]) || (c == 2 && (g[2] == g[0] || g[2] == g[1]))) continue;
            // Any face that meets q at the same index or an equal position belongs to one of q's
            // groups, so no pair the quadratic search finds is left out.
            candidates.insert(candidates.end(), members.begin() + start[size_t(g[c])],
                              members.begin() + start[size_t(g[c]) + 1]);
        }
        // A face found in two of q's groups appears twice. With one group, the list is already
        // sorted and free of repeats. Sorting gives ascending r, the quadratic search's order, so
        // both searches produce the same list.
        if (distinct > 1) {
            std::sort(candidates.begin(), candidates.end());
            candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        }
        bool shared[3] = {false, false, false};
        const int32_t* qf = faces + 3 * q;
        for (int32_t r : candidates) {
            if (r == q) continue;
            int k = sharedEdge(positions, qf, faces + 3 * r);
            if (k < 0) continue;
            // (r, q) with r < q is listed exactly when r's own test found q.
            if (r > q || sharedEdge(positions, faces + 3 * r, qf) < 0) {
                out.push_back({uint16_t(q), uint16_t(r)});
                if (out.size() > cap) {
                    out.clear();
                    return EdgeListStatus::TooManyPairs;
                }
            }
            shared[k] = true;
        }
        appendOpenEdges(q, shared, out);
        if (out.size() > cap) {
            out.clear();
            return EdgeListStatus::TooManyPairs;
        }
    }
    return EdgeListStatus::Built;
}

EdgeListStatus buildEdgeList(Object& object) {
    // Cleared first, so a failure or a dummy leaves an empty list with edgeCount 0.
    object.derived.edges.clear();
    object.derived.edgeCount = 0;
    if (object.asset.isDummy) return EdgeListStatus::Built;
    // The counts are clamped to the stored arrays, so a declared count larger than the data never
    // reads past it. A trailing partial face is dropped.
    int32_t vertexCount = std::min<int32_t>(object.asset.vertexCount, int32_t(object.asset.vertices.size()));
    int32_t faceCount = std::min<int32_t>(object.asset.faceCount, int32_t(object.asset.faces.size() / 3));
    EdgeListStatus status = findEdges(object.asset.vertices.data(), vertexCount, object.asset.faces.data(), faceCount, object.derived.edges);
    object.derived.edges.shrink_to_fit();
    object.derived.edgeCount = int32_t(object.derived.edges.size());
    return status;
}
