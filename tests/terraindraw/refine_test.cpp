// Refinement of the terrain quadtree without GL: the distance test with roughness
// and detail level, the finest nodes, unusable records and the box culling range.
#include <gtest/gtest.h>

#include "terrain_fixture.h"

using namespace terraintest;

namespace {

uint8_t flat(int32_t, int32_t) { return 0; }

TEST(TerrainRefine, RootDecisionByDistanceRoughnessAndDetail) {
    // 16 x 16 cells of one world unit: the root (half size 8) sits at the origin,
    // so it is refined while the eye is within C x 16 x max(1, error / 16).
    struct Case {
        const char* what;
        int32_t detailLevel;
        uint8_t rootError;
        float eyeZ;
        bool refined;
    } cases[] = {
        {"level 0 just inside 24", 0, 0, 23.0f, true},
        {"level 0 just beyond 24", 0, 0, 25.0f, false},
        {"level 4 inside 72", 4, 0, 70.0f, true},
        {"level 4 beyond 72", 4, 0, 73.0f, false},
        {"level 9 held to 4", 9, 0, 70.0f, true},
        {"level 9 held to 4, beyond", 9, 0, 73.0f, false},
        {"level -3 held to 0", -3, 0, 25.0f, false},
        {"level 2 inside 48", 2, 0, 47.0f, true},
        {"roughness below the size changes nothing", 0, 10, 25.0f, false},
        {"error 100 stretches the reach to 150", 0, 100, 140.0f, true},
        {"error 100, beyond 150", 0, 100, 160.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LodTerrain t = makeTerrain(16, 16, 16, 16, 4, flat);
        t.detailLevel = c.detailLevel;
        t.errors[8 + 8 * 16] = c.rootError;
        TerrainRefinement r;
        refineTerrain(t, seeAll(t, {0, 0, c.eyeZ}), r);
        EXPECT_EQ(r.markers[8 + 8 * 16], c.refined ? TerrainRefined : TerrainLeaf);
        EXPECT_EQ(r.refined > 0, c.refined);
    }
}

TEST(TerrainRefine, FinestNodesStopAndBadRecordsGiveNothing) {
    struct Case {
        const char* what;
        int32_t w, h;
        size_t cells;  // bytes in each map
        int32_t leaves, refined;
    } cases[] = {
        {"4 x 4 from the surface: root refined, four half-size-1 leaves", 4, 4, 16, 4, 1},
        {"2 x 2: the root is already the finest node", 2, 2, 4, 1, 0},
        {"8 x 2: a side of half size 1 ends the root", 8, 2, 16, 1, 0},
        {"side of 6 cells", 6, 4, 24, 0, 0},
        {"side of 1 cell", 1, 4, 4, 0, 0},
        {"side of 0 cells", 0, 0, 0, 0, 0},
        {"maps shorter than the sides", 8, 8, 10, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LodTerrain t;
        t.width = c.w;
        t.height = c.h;
        t.sizeX = t.sizeY = 4;
        t.sizeZ = 1;
        t.heights.assign(c.cells, 0);
        t.errors.assign(c.cells, 0);
        t.objectMap.assign(c.cells, 1);
        TerrainRefinement r;
        refineTerrain(t, seeAll(t, {0.1f, 0.1f, 0.01f}), r);
        EXPECT_EQ(r.leaves, c.leaves);
        EXPECT_EQ(r.refined, c.refined);
        Object mesh;
        emitTerrain(t, mesh, r);
        EXPECT_EQ(mesh.asset.vertexCount, c.leaves * 9);
        EXPECT_EQ(mesh.asset.faceCount, c.leaves * 8);
        EXPECT_EQ(t.instanceCount, c.refined);
    }
}

TEST(TerrainRefine, OnlyMiddleSizedNodesOutsideTheViewAreCulled) {
    // 256 x 256 cells over 40 units: box tests for half sizes 4, 8 and 16 only.
    LodTerrain t = makeTerrain(256, 256, 40, 40, 3, hills);
    const Vec3 eye{0, -15, 2};
    TerrainRefinement all;
    refineTerrain(t, seeAll(t, eye), all);
    EXPECT_EQ(all.culled, 0);

    // Looking along +y: nodes behind the eye, beyond the sides or past the far
    // plane may go, and only in the tested sizes.
    TerrainRefinement ahead;
    refineTerrain(t, lookFrom(eye, {0, 0, 1}), ahead);
    EXPECT_GT(ahead.culled, 0);
    EXPECT_LT(ahead.leaves, all.leaves);
    auto world = [](int32_t cell) { return (cell / 256.0 - 0.5) * 40.0; };
    int32_t behind = 0;
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 256; ++x) {
            if (ahead.markers[size_t(x + y * 256)] != TerrainCulled) continue;
            const int32_t hx = halfSizeAt(x), hy = halfSizeAt(y);
            EXPECT_EQ(hx, hy);
            EXPECT_GT(hx, 2);
            EXPECT_LT(hx, 256 / 8);
            if (world(y + hy) <= eye.y) ++behind;
            // Ground straight ahead is in view: no culled box holds it.
            const bool onAxis = world(x - hx) <= 0.0 && world(x + hx) >= 0.0;
            const bool near = world(y - hy) <= 5.0 && world(y + hy) >= -5.0;
            EXPECT_FALSE(onAxis && near) << "culled node " << x << "," << y;
        }
    EXPECT_GT(behind, 0);
}

}  // namespace
