// The roughness of the quadtree nodes and the scattering of model objects over them.
#include <algorithm>

#include "terrain_fixture.h"

using namespace terraintest;

namespace {

struct Cell {
    int32_t x, y, value;
};

std::vector<uint8_t> mapWith(int32_t w, int32_t h, const std::vector<Cell>& cells) {
    std::vector<uint8_t> m(size_t(w) * size_t(h), 0);
    for (const Cell& c : cells) m[size_t(c.x + c.y * w)] = uint8_t(c.value);
    return m;
}

}  // namespace

TEST(TerrainErrors, NodesMeasureTheirOwnEdgesWithWrapping) {
    const struct {
        const char* what;
        int32_t w, h;
        std::vector<Cell> heights;
        std::vector<Cell> errors;  // expected at these node centres
    } cases[] = {
        // (4, 0) is the midpoint of the root's lower edge and, wrapped, of its upper one.
        {"lower and upper edge of the root", 8, 8, {{4, 0, 100}}, {{4, 4, 100}}},
        {"left and right edge of the root", 8, 8, {{0, 4, 100}}, {{4, 4, 100}, {2, 2, 50}, {6, 6, 50}}},
        // Every root corner wraps to (0, 0): corners 100, midpoints 0.
        {"root corners", 8, 8, {{0, 0, 100}}, {{4, 4, 100}, {2, 2, 50}, {6, 6, 50}}},
        // A child's upper edge past the map reads row 0.
        {"child edges wrap", 8, 8, {{2, 0, 100}}, {{4, 4, 0}, {2, 2, 100}, {2, 6, 100}, {6, 2, 0}}},
        // (1 + 2) / 2 = 1 in whole numbers, not 1.5.
        {"halves drop the remainder", 4, 4, {{0, 0, 1}, {2, 0, 2}}, {{1, 1, 1}}},
        {"midpoint above its corners", 4, 4, {{1, 0, 9}}, {{1, 1, 9}, {2, 2, 0}}},
        // The smallest map: one node of half size 1, its corners all (0, 0).
        {"2 x 2", 2, 2, {{0, 0, 10}, {1, 0, 3}}, {{1, 1, 10}}},
        // Unequal sides stop where the shorter one reaches half size 1.
        {"8 x 2", 8, 2, {{4, 0, 60}}, {{4, 1, 60}}},
        {"flat", 16, 16, {}, {{8, 8, 0}, {4, 4, 0}, {1, 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> heights = mapWith(c.w, c.h, c.heights);
        std::vector<uint8_t> errors(heights.size(), 0);
        computeTerrainErrors(heights, errors, c.w, c.h);
        for (const Cell& e : c.errors) EXPECT_EQ(errors[size_t(e.x + e.y * c.w)], e.value) << e.x << "," << e.y;
    }
}

TEST(TerrainErrors, OnlyNodeCentresAreWritten) {
    // 8 x 8: centres at half sizes 4, 2 and 1 are the odd cells, (4, 4) and (2|6, 2|6).
    std::vector<uint8_t> heights(64);
    for (size_t i = 0; i < heights.size(); ++i) heights[i] = uint8_t((i * 37) % 251);
    std::vector<uint8_t> errors(64, 222);
    computeTerrainErrors(heights, errors, 8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool centre = (x % 2 == 1 && y % 2 == 1) || (x % 4 == 2 && y % 4 == 2) || (x == 4 && y == 4);
            if (!centre) {
                EXPECT_EQ(errors[size_t(x + 8 * y)], 222) << x << "," << y;
            }
        }
}

// Which rough nodes qualify: e >> (s mod 32) must exceed 1.
TEST(TerrainPlacement, ShiftDecidesWhichErrorsQualify) {
    const struct {
        int32_t s;
        bool places;
    } cases[] = {{0, true}, {5, true}, {6, false}, {7, false}, {31, false}, {32, true}, {37, true}, {-27, true}};
    const std::vector<uint8_t> errors(256 * 256, 100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.s);
        resetRandomGenerators();
        std::vector<uint8_t> objects(errors.size(), 9);
        placeTerrainObjects(errors, objects, 256, 256, 4, c.s, 3);
        const bool any = std::any_of(objects.begin(), objects.end(), [](uint8_t v) { return v != 0; });
        EXPECT_EQ(any, c.places);
        EXPECT_EQ(drawsSinceStart() > 0, c.places);
        EXPECT_LE(*std::max_element(objects.begin(), objects.end()), 3);
    }
    // A flat map has no rough node whatever the shift.
    const std::vector<uint8_t> flat(256 * 256, 0);
    for (int32_t s = 0; s < 40; s += 3) {
        resetRandomGenerators();
        std::vector<uint8_t> objects(flat.size(), 0);
        placeTerrainObjects(flat, objects, 256, 256, 4, s, 3);
        EXPECT_EQ(drawsSinceStart(), 0) << s;
    }
}

// The nodes tested are those down to minHalfSize: a rough cell that is the centre of
// a node of a given half size draws only when that level is visited, and below 64
// cells the half-size-1 centres are tested five times.
TEST(TerrainPlacement, LevelsVisitedFollowTheMinimumHalfSize) {
    const struct {
        const char* what;
        int32_t w;
        Cell rough;  // the only rough cell
        int32_t minDraws, maxDraws;
    } cases[] = {
        {"256: root", 256, {128, 128, 100}, 1, 2},
        {"256: half size 4", 256, {4, 4, 100}, 1, 2},
        {"256: half size 2 is below the last level", 256, {2, 2, 100}, 0, 0},
        {"256: half size 1", 256, {1, 1, 100}, 0, 0},
        {"64: half size 1 once", 64, {1, 1, 100}, 1, 2},
        {"8: half size 1 five times", 8, {1, 1, 100}, 5, 10},
        {"8: half size 2 once", 8, {2, 2, 100}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> errors = mapWith(c.w, c.w, {c.rough});
        std::vector<uint8_t> objects(errors.size(), 0);
        resetRandomGenerators();
        placeTerrainObjects(errors, objects, c.w, c.w, c.w / 64, 0, 3);
        const int32_t draws = drawsSinceStart();
        EXPECT_GE(draws, c.minDraws);
        EXPECT_LE(draws, c.maxDraws);
        for (size_t i = 0; i < objects.size(); ++i)
            if (i != size_t(c.rough.x + c.rough.y * c.w)) {
                EXPECT_EQ(objects[i], 0) << i;
            }
    }
}

// Object map cells are bytes: a model of more than 255 objects places as one of 255.
TEST(TerrainPlacement, ObjectsPast255AreNeverPlaced) {
    const std::vector<uint8_t> errors(256 * 256, 100);
    std::vector<uint8_t> many(errors.size()), most(errors.size());
    resetRandomGenerators();
    placeTerrainObjects(errors, many, 256, 256, 4, 0, 300);
    resetRandomGenerators();
    placeTerrainObjects(errors, most, 256, 256, 4, 0, 255);
    EXPECT_EQ(many, most);
    EXPECT_GT(*std::max_element(most.begin(), most.end()), 200);
}

// Called directly with sides that cannot wrap (a side of 1 would recurse at half size
// 0 for ever), the map functions leave the maps alone and draw nothing.
TEST(TerrainMaps, SidesThatCannotWrapAreLeftAlone) {
    const struct {
        int32_t w, h;
    } cases[] = {{1, 1}, {1, 8}, {6, 8}, {8, 0}, {8192, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const std::vector<uint8_t> heights(64, 50);
        std::vector<uint8_t> errors(64, 7), objects(64, 3);
        computeTerrainErrors(heights, errors, c.w, c.h);
        EXPECT_EQ(errors, std::vector<uint8_t>(64, 7));
        resetRandomGenerators();
        placeTerrainObjects(std::vector<uint8_t>(64, 100), objects, c.w, c.h, 0, 0, 3);
        EXPECT_EQ(objects, std::vector<uint8_t>(64, 0));
        EXPECT_EQ(drawsSinceStart(), 0);
    }
}
