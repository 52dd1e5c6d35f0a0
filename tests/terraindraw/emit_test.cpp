// Emission of the refined terrain without GL: leaf fans that meet coarser
// neighbours without cracks, T-junctions where leaves two levels apart meet,
// wrapped heights, array growth and the instances of refined nodes.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "terrain_fixture.h"

using namespace terraintest;

namespace {

uint8_t flat(int32_t, int32_t) { return 0; }

// Markers set by hand: every listed centre refined, its children left as leaves
// unless listed too; the root is always refined.
TerrainRefinement handRefinement(int32_t w, std::initializer_list<std::array<int32_t, 2>> refined) {
    TerrainRefinement r;
    r.markers.assign(size_t(w) * size_t(w), TerrainUntouched);
    std::set<std::array<int32_t, 2>> split(refined);
    std::function<void(int32_t, int32_t, int32_t)> node = [&](int32_t x, int32_t y, int32_t half) {
        if (!split.count({x, y})) {
            r.markers[size_t(x + y * w)] = TerrainLeaf;
            return;
        }
        r.markers[size_t(x + y * w)] = TerrainRefined;
        const int32_t q = half / 2;
        node(x - q, y - q, q);
        node(x - q, y + q, q);
        node(x + q, y + q, q);
        node(x + q, y - q, q);
    };
    node(w / 2, w / 2, w / 2);
    return r;
}

TEST(TerrainEmit, CameraFarAboveGivesOneLeafOfEightTriangles) {
    LodTerrain t = makeTerrain(8, 8, 8, 8, 2, hills);
    TerrainRefinement r;
    refineTerrain(t, seeAll(t, {0, 0, 1000}), r);
    EXPECT_EQ(r.leaves, 1);
    EXPECT_EQ(r.refined, 0);
    Object mesh;
    emitTerrain(t, mesh, r);
    EXPECT_EQ(mesh.asset.vertexCount, 9);
    ASSERT_EQ(mesh.asset.faceCount, 8);
    // The centre first, then the ring from the (-x, -y) corner anticlockwise.
    const float ring[9][2] = {{0, 0}, {-4, -4}, {0, -4}, {4, -4}, {4, 0}, {4, 4}, {0, 4}, {-4, 4}, {-4, 0}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(mesh.asset.vertices[size_t(i)].x, ring[i][0]) << i;
        EXPECT_EQ(mesh.asset.vertices[size_t(i)].y, ring[i][1]) << i;
        EXPECT_EQ(mesh.asset.texCoords[size_t(i) * 2], (ring[i][0] + 4) / 8) << i;
        EXPECT_EQ(mesh.asset.texCoords[size_t(i) * 2 + 1], (ring[i][1] + 4) / 8) << i;
    }
    // Every triangle is a fan piece from the centre, counter-clockwise seen from above.
    for (int32_t f = 0; f < 8; ++f) {
        const int32_t* c = &mesh.asset.faces[size_t(f) * 3];
        EXPECT_EQ(c[0], 0);
        const Vec3 a = mesh.asset.vertices[size_t(c[1])] - mesh.asset.vertices[0];
        const Vec3 b = mesh.asset.vertices[size_t(c[2])] - mesh.asset.vertices[0];
        EXPECT_GT(a.x * b.y - a.y * b.x, 0.0f) << f;
    }
    EXPECT_EQ(countTerrainTJunctions(mesh, 8, 8), 0);
}

TEST(TerrainEmit, FansMeetCoarserNeighboursWithoutCracks) {
    struct Case {
        const char* what;
        int32_t w;
        std::initializer_list<std::array<int32_t, 2>> refined;
        int32_t vertices, faces, tJunctions;
    } cases[] = {
        // Three leaves of half size 2 with all neighbours of their size: 8 faces
        // each; four of half size 1, each with two coarser sides: 6 faces each.
        {"one level apart", 8, {{4, 4}, {2, 2}}, 7 * 9, 3 * 8 + 4 * 6, 0},
        {"all at one size", 8, {{4, 4}, {2, 2}, {2, 6}, {6, 6}, {6, 2}}, 16 * 9, 16 * 8, 0},
        // Half-size-1 leaves at (5..7, 5..7) touch the half-size-4 leaves (12, 4)
        // and (4, 12): their corners (8, 6) and (6, 8) lie inside those leaves' sides.
        {"two levels apart", 16, {{8, 8}, {4, 4}, {6, 6}}, 10 * 9, 3 * 8 + 3 * 6 + 4 * 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LodTerrain t = makeTerrain(c.w, c.w, float(c.w), float(c.w), 2, hills);
        Object mesh;
        emitTerrain(t, mesh, handRefinement(c.w, c.refined));
        EXPECT_EQ(mesh.asset.vertexCount, c.vertices);
        EXPECT_EQ(mesh.asset.faceCount, c.faces);
        EXPECT_EQ(countTerrainTJunctions(mesh, c.w, c.w), c.tJunctions);
        // A face naming a vertex past the count is no terrain mesh: nothing is read.
        Object broken = mesh;
        broken.asset.faces[4] = broken.asset.vertexCount;
        EXPECT_EQ(countTerrainTJunctions(broken, c.w, c.w), 0);
    }
}

TEST(TerrainEmit, FarEdgesTakeTheirHeightsFromTheOppositeEdges) {
    // Column 0 and row 0 are high; the cells at x = 8 and y = 8 wrap onto them.
    LodTerrain t = makeTerrain(8, 8, 8, 8, 5.1f, [](int32_t x, int32_t y) {
        return uint8_t(x == 0 ? 200 : y == 0 ? 100 : 0);
    });
    TerrainRefinement r;
    refineTerrain(t, seeAll(t, {0, 0, 1000}), r);
    Object mesh;
    emitTerrain(t, mesh, r);
    ASSERT_EQ(mesh.asset.vertexCount, 9);
    const float high = 200 / 255.0f * 5.1f, mid = 100 / 255.0f * 5.1f;
    struct Expect {
        int vertex;
        float z;
    } expect[] = {{0, 0}, {1, high}, {2, mid}, {3, high}, {4, high}, {5, high}, {6, mid}, {7, high}, {8, high}};
    for (const Expect& e : expect) EXPECT_NEAR(mesh.asset.vertices[size_t(e.vertex)].z, e.z, 1e-5f) << e.vertex;
    // The far side keeps its own place and coordinates: no wrap in x, y or (s, t).
    EXPECT_EQ(mesh.asset.vertices[5].x, 4.0f);
    EXPECT_EQ(mesh.asset.texCoords[5 * 2], 1.0f);
    EXPECT_EQ(mesh.asset.texCoords[5 * 2 + 1], 1.0f);
}

TEST(TerrainEmit, GrowingTheArraysKeepsEarlierVertices) {
    LodTerrain roomy = makeTerrain(32, 32, 32, 32, 4, hills);
    const TerrainRefinement r = handRefinement(32, {{16, 16}, {8, 8}, {24, 24}, {4, 4}, {12, 12}, {20, 20}});
    Object reference;
    emitTerrain(roomy, reference, r);
    ASSERT_GT(reference.asset.vertexCount, 40);

    LodTerrain tight = roomy;
    tight.vertexCapacity = 20;
    tight.faceCapacity = 12;
    Object mesh;
    mesh.asset.vertices.assign(20, Vec3{9, 9, 9});
    mesh.asset.vertexNormals.assign(20, Vec3{0, 0, 1});
    emitTerrain(tight, mesh, r);
    // The third leaf finds 18 + 10 >= 20 vertices, the second at least 4 + 10 >= 12 faces.
    EXPECT_EQ(tight.vertexCapacity, 20 + TerrainGrowth);
    EXPECT_EQ(tight.faceCapacity, 12 + TerrainGrowth);
    ASSERT_EQ(mesh.asset.vertexCount, reference.asset.vertexCount);
    ASSERT_EQ(mesh.asset.faceCount, reference.asset.faceCount);
    ASSERT_GE(mesh.asset.vertices.size(), size_t(tight.vertexCapacity));
    ASSERT_GE(mesh.asset.faces.size(), size_t(tight.faceCapacity) * 3);
    for (int32_t i = 0; i < mesh.asset.vertexCount; ++i) {
        EXPECT_TRUE(vec3Equal(mesh.asset.vertices[size_t(i)], reference.asset.vertices[size_t(i)])) << i;
        EXPECT_EQ(mesh.asset.texCoords[size_t(i) * 2], reference.asset.texCoords[size_t(i) * 2]) << i;
        EXPECT_TRUE(vec3Equal(mesh.asset.vertexNormals[size_t(i)], Vec3{0, 0, 1})) << i;
    }
    for (int32_t i = 0; i < mesh.asset.faceCount * 3; ++i) EXPECT_EQ(mesh.asset.faces[size_t(i)], reference.asset.faces[size_t(i)]);

    // A second frame starts over in the grown arrays.
    emitTerrain(tight, mesh, handRefinement(32, {}));
    EXPECT_EQ(mesh.asset.vertexCount, 9);
    EXPECT_EQ(tight.vertexCapacity, 20 + TerrainGrowth);
}

TEST(TerrainEmit, InstancesOnlyAtRefinedNodesAndGoneAsTheCameraLeaves) {
    // 16 x 16 units, smooth: the root refines within 24 units, its children within 12.
    LodTerrain t = makeTerrain(16, 16, 16, 16, 8, flat);
    t.heights[8 + 8 * 16] = 50;  // the roughness stays 0
    t.objectMap[8 + 8 * 16] = 2;    // root: object 1
    t.objectMap[4 + 4 * 16] = 1;    // child (-4, -4): object 0
    t.objectMap[12 + 12 * 16] = 3;  // child (4, 4): object 2
    t.objectMap[3 + 3 * 16] = 1;    // a half-size-1 cell: never a refined node
    struct Case {
        const char* what;
        Vec3 eye;
        std::vector<int32_t> objects;
    } cases[] = {
        {"far: nothing refined", {0, 0, 30}, {}},
        {"root refined only", {0, 0, 20}, {1}},
        {"near (-4, -4): root and that child", {-4, -4, 6}, {1, 0}},
        {"near (4, 4)", {4, 4, 6}, {1, 2}},
        {"on the ground everywhere refined", {0, 0, 0.5f}, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TerrainRefinement r;
        refineTerrain(t, seeAll(t, c.eye), r);
        Object mesh;
        emitTerrain(t, mesh, r);
        std::vector<int32_t> got;
        for (int32_t i = 0; i < t.instanceCount; ++i) got.push_back(t.instances[size_t(i)].object);
        EXPECT_EQ(got, c.objects);
    }
    // The root's instance: at its centre on the ground, turned by 1.4 x its height byte.
    TerrainRefinement r;
    refineTerrain(t, seeAll(t, {0, 0, 20}), r);
    Object mesh;
    emitTerrain(t, mesh, r);
    ASSERT_EQ(t.instanceCount, 1);
    EXPECT_FLOAT_EQ(t.instances[0].angle, 70.0f);
    EXPECT_FLOAT_EQ(t.instances[0].position.x, 0.0f);
    EXPECT_FLOAT_EQ(t.instances[0].position.y, 0.0f);
    EXPECT_FLOAT_EQ(t.instances[0].position.z, 50 / 255.0f * 8);
}

TEST(TerrainEmit, AtMost299InstancesAFrame) {
    // Rough everywhere: every node above half size 1 is refined.
    LodTerrain t = makeTerrain(64, 64, 64, 64, 4, flat);
    t.errors.assign(64 * 64, 255);
    t.objectMap.assign(64 * 64, 1);
    TerrainRefinement r;
    refineTerrain(t, seeAll(t, {0, 0, 0.1f}), r);
    ASSERT_GT(r.refined, TerrainMaxInstances);
    Object mesh;
    emitTerrain(t, mesh, r);
    EXPECT_EQ(r.refined, 1 + 4 + 16 + 64 + 256);
    EXPECT_EQ(t.instanceCount, 299);
}

}  // namespace

namespace {

// Whether two leaves whose sizes differ by a factor of 4 or more share a side,
// from a map of the leaf size covering each cell (culled and missing cells 0).
bool leavesTwoLevelsApart(const LodTerrain& t, const TerrainRefinement& r) {
    const int32_t w = t.width, h = t.height;
    std::vector<int32_t> size(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (r.markers[size_t(x + y * w)] != TerrainLeaf) continue;
            const int32_t hx = halfSizeAt(x), hy = halfSizeAt(y);
            for (int32_t v = y - hy; v < y + hy; ++v)
                for (int32_t u = x - hx; u < x + hx; ++u) size[size_t(u + v * w)] = hx;
        }
    auto apart = [](int32_t a, int32_t b) { return a && b && (a >= 4 * b || b >= 4 * a); };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t s = size[size_t(x + y * w)];
            if (x + 1 < w && apart(s, size[size_t(x + 1 + y * w)])) return true;
            if (y + 1 < h && apart(s, size[size_t(x + (y + 1) * w)])) return true;
        }
    return false;
}

TEST(TerrainEmit, TJunctionsExactlyWhereLeavesTwoLevelsApartMeet) {
    // Each node decides by its own roughness, so two levels apart does happen; the
    // mesh is crack-free everywhere else, culled or not.
    LodTerrain t = makeTerrain(64, 64, 64, 64, 12, hills);
    t.detailLevel = 2;
    int32_t withJunctions = 0, without = 0;
    for (int32_t i = 0; i < 24; ++i) {
        const float a = float(i) * 0.6f, d = 6.0f + float(i % 6) * 7.0f;
        const Vec3 eye{d * std::cos(a), d * std::sin(a), 2.0f + float(i % 4) * 6.0f};
        const Vec3 target{0.3f * eye.x, 0.3f * eye.y, 0.0f};
        TerrainRefinement r;
        refineTerrain(t, i % 2 ? lookFrom(eye, target) : seeAll(t, eye), r);
        Object mesh;
        emitTerrain(t, mesh, r);
        const int32_t count = countTerrainTJunctions(mesh, 64, 64);
        SCOPED_TRACE(i);
        EXPECT_EQ(count > 0, leavesTwoLevelsApart(t, r)) << count;
        (count > 0 ? withJunctions : without) += 1;
    }
    EXPECT_GT(withJunctions, 0);
    EXPECT_GT(without, 0);
}

}  // namespace
