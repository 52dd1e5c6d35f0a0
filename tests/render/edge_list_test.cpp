// Edge lists: the entries of closed, open, split-vertex and degenerate meshes, the
// grouped search against the quadratic reference, and the meshes that get none.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "mesh_fixtures.h"
#include "render/edge_list.h"

namespace {

constexpr uint16_t Open0 = OpenEdgeMark, Open1 = OpenEdgeMark + 1, Open2 = OpenEdgeMark + 2;

std::vector<std::pair<int, int>> pairs(const std::vector<EdgeEntry>& edges) {
    std::vector<std::pair<int, int>> out;
    for (const EdgeEntry& e : edges) out.push_back({e.face, e.other});
    return out;
}

// Both searches on the same mesh: same status, same entries in the same order.
EdgeListStatus bothSearches(const std::vector<Vec3>& p, const std::vector<int32_t>& f, std::vector<EdgeEntry>& fast) {
    std::vector<EdgeEntry> slow;
    EdgeListStatus a = findEdges(p.data(), int32_t(p.size()), f.data(), int32_t(f.size() / 3), fast);
    EdgeListStatus b = findEdgesQuadratic(p.data(), int32_t(p.size()), f.data(), int32_t(f.size() / 3), slow);
    EXPECT_EQ(a, b);
    EXPECT_EQ(pairs(fast), pairs(slow));
    return a;
}

EdgeListStatus bothSearches(const Object& o, std::vector<EdgeEntry>& fast) { return bothSearches(o.asset.vertices, o.asset.faces, fast); }

}  // namespace

TEST(EdgeList, ClosedMeshesListEachEdgeOnceWithoutOpenMarks) {
    for (const Object& o : {mesh::tetrahedron(), mesh::splitCube()}) {
        SCOPED_TRACE(o.asset.name);
        std::vector<EdgeEntry> edges;
        ASSERT_EQ(bothSearches(o, edges), EdgeListStatus::Built);
        EXPECT_EQ(edges.size(), size_t(o.asset.faceCount) * 3 / 2);
        std::vector<int> uses(size_t(o.asset.faceCount), 0);
        for (const EdgeEntry& e : edges) {
            ASSERT_LT(e.other, OpenEdgeMark);
            ++uses[e.face];
            ++uses[e.other];
        }
        for (int u : uses) EXPECT_EQ(u, 3);
    }
    // The tetrahedron's list, entry for entry: each face with the later faces it touches.
    std::vector<EdgeEntry> edges;
    bothSearches(mesh::tetrahedron(), edges);
    EXPECT_EQ(pairs(edges), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}));
}

// Each open mark names the edge that really has no neighbour, also on a face with
// one shared edge and two open ones (counting uses per corner would mark the shared one).
TEST(EdgeList, OpenMarksNameTheEdgesWithoutNeighbours) {
    const struct {
        const char* name;
        std::vector<Vec3> p;
        std::vector<int32_t> f;
        std::vector<std::pair<int, int>> expected;
    } cases[] = {
        {"isolated triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {{0, Open0}, {0, Open1}, {0, Open2}}},
        {"square", mesh::square().asset.vertices, mesh::square().asset.faces, {{0, 1}, {0, Open0}, {0, Open2}, {1, Open1}, {1, Open2}}},
        // The same square with the shared corners duplicated: equal positions make neighbours.
        {"split square",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}},
         {0, 1, 2, 3, 4, 5},
         {{0, 1}, {0, Open0}, {0, Open2}, {1, Open1}, {1, Open2}}},
        // -0.0 and +0.0 are the same position.
        {"signed zeros",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 1, -0.0f}, {1, -0.0f, 0}, {1, 1, 0}},
         {0, 1, 2, 3, 4, 5},
         {{0, 1}, {0, Open0}, {0, Open2}, {1, Open1}, {1, Open2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<EdgeEntry> edges;
        ASSERT_EQ(bothSearches(c.p, c.f, edges), EdgeListStatus::Built);
        EXPECT_EQ(pairs(edges), c.expected);
    }
}

// A NaN position equals nothing, not even another NaN; one vertex shared by index
// still joins its faces.
TEST(EdgeList, NanPositionsMatchOnlyByIndex) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<EdgeEntry> edges;
    // Two triangles whose shared corners are NaN at different indices: no neighbours.
    bothSearches({{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 0, 0}, {1, 0, 0}, {5, 5, 5}}, {0, 1, 2, 3, 4, 5}, edges);
    for (const EdgeEntry& e : edges) EXPECT_GE(e.other, OpenEdgeMark);
    EXPECT_EQ(edges.size(), 6u);
    // The same with the NaN corner shared by index: neighbours.
    bothSearches({{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2, 1, 0, 3}, edges);
    EXPECT_EQ(pairs(edges).front(), (std::pair<int, int>{0, 1}));
    EXPECT_EQ(edges.size(), 5u);
}

// Faces with repeated corners, duplicated faces, collapsed faces: whatever the pair
// rule makes of them, both searches make the same.
TEST(EdgeList, DegenerateMeshesGiveTheSameListFromBothSearches) {
    std::vector<EdgeEntry> edges;
    // A face whose three corners sit at one position, beside a normal one touching it.
    bothSearches({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 3, 4, 2, 4, 3}, edges);
    EXPECT_FALSE(edges.empty());
    // The same triangle twice, once reversed: they touch along one edge by the rule.
    bothSearches({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 1}, edges);
    EXPECT_EQ(pairs(edges).front(), (std::pair<int, int>{0, 1}));

    // Random soups over a few positions, with signed zeros, NaNs and repeated corners.
    std::mt19937 random(7);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, 1.0f, 2.0f, nan};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int vertices = 4 + int(random() % 20), faces = 1 + int(random() % 40);
        std::vector<Vec3> p;
        for (int i = 0; i < vertices; ++i) {
            auto pick = [&] { return values[random() % (round % 3 == 0 ? 5 : 4)]; };
            p.push_back({pick(), pick(), 0.0f});
        }
        std::vector<int32_t> f;
        for (int i = 0; i < faces * 3; ++i) f.push_back(int32_t(random() % uint32_t(vertices)));
        EdgeListStatus status = bothSearches(p, f, edges);
        EXPECT_TRUE(status == EdgeListStatus::Built || status == EdgeListStatus::TooManyPairs);
    }
}

TEST(EdgeList, GridsOfThousandsOfFacesMatchTheReference) {
    // A bumpy 40 x 40 grid: 3200 faces, shared vertices on one half, split on the other.
    std::vector<Vec3> p;
    std::vector<int32_t> f;
    const int n = 40;
    auto height = [](int x, int y) { return float((x * 7 + y * 13) % 5) * 0.25f; };
    auto corner = [&](int x, int y, bool split) {
        if (!split) return int32_t(y * (n + 1) + x);
        p.push_back({float(x), float(y), height(x, y)});
        return int32_t(p.size() - 1);
    };
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) p.push_back({float(x), float(y), height(x, y)});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            bool split = x >= n / 2;
            int32_t a = corner(x, y, split), b = corner(x + 1, y, split), c = corner(x, y + 1, split),
                    d = corner(x + 1, y + 1, split);
            f.insert(f.end(), {a, b, c, c, b, d});
        }
    std::vector<EdgeEntry> edges;
    ASSERT_EQ(bothSearches(p, f, edges), EdgeListStatus::Built);
    // Inner edges once, border edges (4 x 40) open.
    size_t open = 0;
    for (const EdgeEntry& e : edges) open += e.other >= OpenEdgeMark;
    EXPECT_EQ(open, 160u);
    EXPECT_EQ(edges.size() - open, size_t(3 * n * n - 2 * n));
}

TEST(EdgeList, MeshesWithoutAnEdgeListSaySo) {
    std::vector<EdgeEntry> edges;
    // Face numbers from 65533 on would read as open marks.
    std::vector<int32_t> many(size_t(MaxEdgeListFaces + 1) * 3, 0);
    std::vector<Vec3> one = {{0, 0, 0}};
    EXPECT_EQ(findEdges(one.data(), 1, many.data(), MaxEdgeListFaces + 1, edges), EdgeListStatus::TooManyFaces);
    EXPECT_EQ(findEdgesQuadratic(one.data(), 1, many.data(), MaxEdgeListFaces + 1, edges),
              EdgeListStatus::TooManyFaces);
    // A face naming a vertex that is not there.
    EXPECT_EQ(bothSearches({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 3}, edges), EdgeListStatus::BadFace);
    EXPECT_EQ(bothSearches({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, -1, 2}, edges), EdgeListStatus::BadFace);
    // Five pages of a book on one spine: ten pairs plus the open edges pass three per face.
    std::vector<Vec3> book = {{0, 0, 0}, {0, 0, 1}};
    std::vector<int32_t> pages;
    for (int i = 0; i < 5; ++i) {
        book.push_back({std::cos(float(i)), std::sin(float(i)), 0.5f});
        pages.insert(pages.end(), {0, 1, int32_t(book.size() - 1)});
    }
    EXPECT_EQ(bothSearches(book, pages, edges), EdgeListStatus::TooManyPairs);
    EXPECT_TRUE(edges.empty());
    // Nine thousand faces round one point: the grouped search declines at once.
    std::vector<Vec3> fan = {{0, 0, 0}};
    std::vector<int32_t> fanFaces;
    for (int i = 0; i < 9000; ++i) {
        fan.push_back({float(i), 1, 0});
        fan.push_back({float(i), 2, 0});
        fanFaces.insert(fanFaces.end(), {0, int32_t(fan.size() - 2), int32_t(fan.size() - 1)});
    }
    EXPECT_EQ(findEdges(fan.data(), int32_t(fan.size()), fanFaces.data(), 9000, edges), EdgeListStatus::TooCrowded);
}

TEST(EdgeList, ObjectsGetTheListOrNothing) {
    Object o = mesh::tetrahedron();
    EXPECT_EQ(buildEdgeList(o), EdgeListStatus::Built);
    EXPECT_EQ(o.derived.edgeCount, 6);
    EXPECT_EQ(o.derived.edges.size(), 6u);
    o.asset.faces[4] = 99;
    EXPECT_EQ(buildEdgeList(o), EdgeListStatus::BadFace);
    EXPECT_EQ(o.derived.edgeCount, 0);
    EXPECT_TRUE(o.derived.edges.empty());
    Object dummy;
    dummy.asset.isDummy = true;
    EXPECT_EQ(buildEdgeList(dummy), EdgeListStatus::Built);
    EXPECT_EQ(dummy.derived.edgeCount, 0);
}
