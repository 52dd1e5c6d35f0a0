// The frame budget's costs and holds: COPY grids, soft bodies and terrains, with the
// requests the limits exist for and the ones they must leave alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "render/frame_budget.h"

TEST(FrameBudget, CopyGridsCountTheCopiesTheRendererDraws) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::array<float, 3> counts;
        int64_t copies;
    } cases[] = {
        {{0, 0, 0}, 1},         {{1, 0, 0}, 3},          {{1, 2, 0}, 15},         {{0.4f, 0.6f, 0}, 3},
        {{-0.5f, 0, 0}, 1},     {{-1, 5, 5}, 0},         {{nan, 1, 0}, 3},        {{1e30f, 0, 0}, 33},
        {{-1e30f, 0, 0}, 0},    {{16, 16, 16}, 35937},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.counts[0]) + " " + std::to_string(c.counts[1]) + " " +
                     std::to_string(c.counts[2]));
        EXPECT_EQ(copyGridCopies(c.counts), c.copies);
        // Only an object drawn more than once takes from the scene's grid budget.
        EXPECT_EQ(copyGridPolygons(c.counts, 100), c.copies > 1 ? c.copies * 100 : 0);
    }
}

TEST(FrameBudget, GridsPastTheLimitAreShortenedAlongTheirLongestAxis) {
    const struct {
        const char* what;
        std::array<float, 3> counts;
        int64_t faces, available;
        std::array<float, 3> held;
    } cases[] = {
        {"a grid that fits is left as it was", {1.5f, 1e30f, -0.25f}, 10, MaxSceneCopyPolygons, {1.5f, 1e30f, -0.25f}},
        {"no faces cost nothing", {16, 16, 16}, 0, 0, {16, 16, 16}},
        {"a hidden object costs nothing", {16, -1, 16}, 65000, 0, {16, -1, 16}},
        // 65,000 faces: 15 copies fit in 1,000,000 polygons; 33 x 33 x 33 come down to 1 x 3 x 3.
        {"the longest axis goes first", {16, 16, 16}, 65000, MaxSceneCopyPolygons, {0, 1, 1}},
        {"x first among equals", {2, 2, 0}, 10, 200, {1, 2, 0}},
        {"one copy stays whatever is left", {3, 0, 0}, 100, 0, {0, 0, 0}},
        {"an axis that is not shortened keeps its count", {0.4f, 5, 0}, 10, 50, {0.4f, 2, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::array<float, 3> held = holdCopyGrid(c.counts, c.faces, c.available);
        EXPECT_EQ(held, c.held);
        if (copyGridCopies(held) > 1) {
            EXPECT_LE(copyGridPolygons(held, c.faces), c.available);
        }
    }
}

TEST(FrameBudget, HoldingAnObjectsGridSaysWhatWasAskedAndWhatIsLeft) {
    Object o;
    o.asset.name = "HULL";
    o.asset.faceCount = 65000;
    o.effects.copies.count = {16, 16, 16};
    const std::string said = holdObjectCopyGrid(o, 200000);
    EXPECT_EQ(said,
              "object \"HULL\": a COPY grid of 33 x 33 x 33 copies of 65000 faces makes 2335905000 polygons; the "
              "grids of a scene may make 1000000 in all and the others make 200000; held to 1 x 3 x 3 copies");
    EXPECT_LE(copyGridPolygons(o.effects.copies.count, o.asset.faceCount), MaxSceneCopyPolygons - 200000);
    EXPECT_EQ(holdObjectCopyGrid(o, 200000), "");  // held once, it fits
}

TEST(FrameBudget, SoftBodiesKeepTheMostCurvePointsThatFit) {
    const struct {
        int64_t faces;
        int32_t subdivisions;
        int64_t available;
        int32_t held;
    } cases[] = {
        // 640 faces (960 control edges) at 5 points: 4,800 vertices.
        {640, 5, 4800, 5},
        {640, 4, 4800, 4},    // 4 is drawn with 5 points: it fits and stays 4
        {640, 33, 4800, 5},   // odd counts only
        {640, 33, 4799, 3},
        {640, 3, 2879, 0},    // not even the fewest
        {65000, 33, MaxSceneSoftBodyVertices, 0},  // 97,500 edges: 292,500 vertices at 3 points
        {10000, 33, MaxSceneSoftBodyVertices, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.faces) + " faces at " + std::to_string(c.subdivisions));
        EXPECT_EQ(holdSubdivisions(c.faces, c.subdivisions, c.available), c.held);
    }
    EXPECT_EQ(softBodyVertices(64, 5), 480);  // Quoril's jelly
}

TEST(FrameBudget, TerrainsAreHalvedLongerSideFirst) {
    const struct {
        int32_t w, h, heldW, heldH;
    } cases[] = {
        {4096, 4096, 1024, 1024}, {4096, 2, 4096, 2}, {2048, 1024, 1024, 1024},
        {4096, 512, 2048, 512},   {1024, 1024, 1024, 1024}, {128, 128, 128, 128},
    };
    for (const auto& c : cases) {
        int32_t w = c.w, h = c.h;
        holdTerrainSides(w, h);
        EXPECT_EQ(w, c.heldW) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.heldH) << c.w << " x " << c.h;
    }
}
