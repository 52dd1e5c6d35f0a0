// The move-table rebuild: geometry, clamping, the pass latch and swap, and REFRESH.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/rounding.h"
#include "sprite_fixture.h"
#include "timeline/movelist_effects.h"

using namespace sprtest;

namespace {
MoveList blankList(int32_t w, int32_t h) {
    MoveList m;
    m.name = "FX";
    createMoveList(m, w, h, 0, 0, 0);
    return m;
}

bool sameTable(const std::vector<MoveEntry>& a, const std::vector<MoveEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].row != b[i].row || a[i].column != b[i].column) return false;
    return true;
}

std::vector<MoveEntry> fullTable(int32_t w, int32_t h, float rot, float scaling, bool mode) {
    MoveList m = blankList(w, h);
    rebuildMoveTable(m, w * h, rot, scaling, mode);
    return m.moveTable;
}
}  // namespace

TEST(MoveTable, ScalingZeroIsTheIdentityWithTheLastRowAndColumnPulledIn) {
    MoveList m = blankList(8, 6);
    rebuildMoveTable(m, 48, 3.0f, 0.0f, true);
    for (int32_t r = 0; r < 6; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            const MoveEntry& e = m.moveTable[size_t(r) * 8 + c];
            // Exactly (H - 1) x 128 is not below (H - 1) x 128: it becomes (H - 2) x 128.
            EXPECT_EQ(e.row, (r == 5 ? 4 : r) * 128) << r << "," << c;
            EXPECT_EQ(e.column, (c == 7 ? 6 : c) * 128) << r << "," << c;
        }
}

TEST(MoveTable, EntriesFollowTheRippleZoomAndTurn) {
    // Hand-evaluated entries of a 16 x 16 table with rotation 2, scaling 1, mode off.
    const double k = 2 * std::numbers::pi * 0.09;
    auto expected = [k](int32_t r, int32_t c) {
        double x = c / 8.0 - 1, y = r / 8.0 - 1, d = std::hypot(x, y);
        double s = k * std::sin(15 * d), z = 0.94 - (std::fabs(s) + 0.1 * d);
        double u = z * (x * std::cos(s) - y * std::sin(s)), v = z * (y * std::cos(s) + x * std::sin(s));
        return std::pair<double, double>{(v + 1) * 8 * 128, (u + 1) * 8 * 128};
    };
    std::vector<MoveEntry> t = fullTable(16, 16, 2.0f, 1.0f, false);
    for (auto [r, c] : {std::pair{8, 8}, {3, 11}, {12, 2}, {0, 0}}) {
        auto [row, col] = expected(r, c);
        EXPECT_NEAR(t[size_t(r) * 16 + c].row, std::max(row, 0.0), 0.5) << r << "," << c;
        EXPECT_NEAR(t[size_t(r) * 16 + c].column, std::max(col, 0.0), 0.5) << r << "," << c;
    }
    // The centre stays put; mode on zooms out instead of in.
    EXPECT_EQ(t[8 * 16 + 8].row, 1024);
    std::vector<MoveEntry> out = fullTable(16, 16, 0.0f, 1.0f, true);
    EXPECT_LT(out[2 * 16 + 8].row, 2 * 128);   // samples further from the centre
    std::vector<MoveEntry> in = fullTable(16, 16, 0.0f, 1.0f, false);
    EXPECT_GT(in[2 * 16 + 8].row, 2 * 128);    // samples nearer the centre
}

TEST(MoveTable, PartialPassesLatchTheirParametersAndSwapWhenComplete) {
    MoveList m = blankList(8, 8);
    const std::vector<MoveEntry> before = m.moveTable;
    rebuildMoveTable(m, 40, 1.0f, 0.5f, true);
    EXPECT_EQ(m.rebuildPosition, 40);
    EXPECT_TRUE(sameTable(m.moveTable, before));
    // Parameters given in the middle of a pass wait for the next one; the count is cut at the end.
    rebuildMoveTable(m, 100, 9.0f, 0.9f, false);
    EXPECT_EQ(m.rebuildPosition, 0);
    EXPECT_FLOAT_EQ(m.rebuildRotation, 1.0f);
    EXPECT_TRUE(m.rebuildMode);
    EXPECT_TRUE(sameTable(m.moveTable, fullTable(8, 8, 1.0f, 0.5f, true)));
    EXPECT_TRUE(sameTable(m.nextMoveTable, before));
    // Nothing for a count of 0 or below, not even the latch.
    rebuildMoveTable(m, 0, 5.0f, 5.0f, false);
    rebuildMoveTable(m, -7, 5.0f, 5.0f, false);
    EXPECT_EQ(m.rebuildPosition, 0);
    EXPECT_FLOAT_EQ(m.rebuildRotation, 1.0f);
}

namespace {
// The direct formula, one entry at a time, as the reference for the rebuild.
std::vector<MoveEntry> directTable(uint32_t w, uint32_t h, float rotation, float scaling, bool mode) {
    auto clampCoord = [](double v, uint32_t size) {
        int32_t c = nearest(v);
        if (c < 0) c = 0;
        if (c >= int32_t(size - 1) * 128) c = int32_t(size - 2) * 128;
        return int16_t(c);
    };
    std::vector<MoveEntry> t(size_t(w) * h);
    const double halfW = double(w / 2), halfH = double(h / 2);
    const double rx = 1.0 / halfW, ry = 1.0 / halfH;
    const double scale = scaling;
    const double k = rotation * std::numbers::pi * 0.09 * scale;
    for (size_t i = 0; i < t.size(); ++i) {
        double x = double(i % w) * rx - 1.0;
        double y = double(i / w) * ry - 1.0;
        double r = std::sqrt(x * x + y * y);
        double s = k * std::sin(15.0 * r);
        double z = mode ? std::fabs(s) * (1.1 - r) + 1.1 : 0.94 - (std::fabs(s) + 0.1 * r);
        z = scale * (z - 1.0) + 1.0;
        double cs = std::cos(s), sn = std::sin(s);
        double u = z * (x * cs - y * sn);
        double v = z * (y * cs + x * sn);
        t[i].row = clampCoord((v + 1.0) * halfH * 128.0, h);
        t[i].column = clampCoord((u + 1.0) * halfW * 128.0, w);
    }
    return t;
}

struct TableCase {
    uint32_t w, h;
    float rotation, scaling;
    bool mode;
};

// Sizes odd and even, square and not, and parameters the production and the tests
// use, with signs and extremes; more sets than the rebuild keeps, so some come back
// after being dropped.
const TableCase TableCases[] = {
    {256, 256, 1.2f, 0.35f, true}, {256, 256, 2.0f, 0.3f, true},  {256, 256, 0.5f, 0.3f, false},
    {256, 256, -1.2f, 0.35f, true}, {256, 256, 0.0f, 1.0f, false}, {2, 2, 3.0f, 0.8f, true},
    {3, 7, 1.5f, 0.7f, false},      {17, 5, -2.5f, 1.9f, true},    {64, 48, 0.1f, 0.5f, false},
    {64, 48, 2.5f, 0.1f, true},     {255, 129, 7.0f, -0.6f, false}, {16, 16, -0.0f, 0.0f, true},
    {100, 100, 40.0f, 3.0f, true},  {256, 256, 1.2f, 0.35f, true}, {64, 48, 0.1f, 0.5f, false},
};
}  // namespace

TEST(MoveTable, EveryEntryEqualsTheDirectFormula) {
    for (const TableCase& c : TableCases) {
        MoveList m = blankList(int32_t(c.w), int32_t(c.h));
        rebuildMoveTable(m, int32_t(c.w * c.h), c.rotation, c.scaling, c.mode);
        const std::vector<MoveEntry> want = directTable(c.w, c.h, c.rotation, c.scaling, c.mode);
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < want.size(); ++i)
            if (m.moveTable[i].row != want[i].row || m.moveTable[i].column != want[i].column) {
                if (wrong++ == 0) first = i;
            }
        EXPECT_EQ(wrong, 0u) << c.w << "x" << c.h << " rot " << c.rotation << " scaling " << c.scaling << " mode "
                             << c.mode << ": first at entry " << first;
    }
}

TEST(MoveTable, InterleavedPassesFillOnlyTheirCountWithTheirLatchedParameters) {
    // Three lists rebuilt a few entries per call with parameters that change between
    // calls and more sets than are kept: every call writes exactly the next `count`
    // entries of the latched set and leaves the rest of the table as it was.
    std::vector<MoveList> lists;
    for (auto [w, h] : {std::pair{24, 16}, {24, 16}, {9, 13}}) lists.push_back(blankList(w, h));
    const int32_t counts[] = {37, 100, 1, 250, 64};
    for (int32_t call = 0; call < 60; ++call) {
        MoveList& m = lists[size_t(call) % lists.size()];
        const TableCase& c = TableCases[size_t(call * 7) % std::size(TableCases)];
        const int32_t count = counts[call % 5];
        const std::vector<MoveEntry> before = m.nextMoveTable, activeBefore = m.moveTable;
        const int32_t start = m.rebuildPosition;
        rebuildMoveTable(m, count, c.rotation, c.scaling, c.mode);
        const std::vector<MoveEntry> want =
            directTable(m.width, m.height, m.rebuildRotation, m.rebuildScaling, m.rebuildMode);
        const int32_t total = int32_t(m.width * m.height);
        const int32_t end = std::min(start + count, total);
        if (start == 0) {
            EXPECT_FLOAT_EQ(m.rebuildRotation, c.rotation) << call;
            EXPECT_FLOAT_EQ(m.rebuildScaling, c.scaling) << call;
        }
        // When the pass completes the tables swap: the finished one is active.
        const bool swapped = end == total;
        EXPECT_EQ(m.rebuildPosition, swapped ? 0 : end) << call;
        const std::vector<MoveEntry>& written = swapped ? m.moveTable : m.nextMoveTable;
        for (int32_t i = 0; i < total; ++i) {
            const MoveEntry& expected = i >= start && i < end ? want[size_t(i)] : before[size_t(i)];
            ASSERT_TRUE(written[size_t(i)].row == expected.row && written[size_t(i)].column == expected.column)
                << "call " << call << " entry " << i;
        }
        if (swapped) {
            EXPECT_TRUE(sameTable(m.nextMoveTable, activeBefore)) << call;
        }
    }
}

class Refresh : public GlScene {
protected:
    Effect refresh(float amount, float rot, float scaling, float mode) {
        return effect("MOVELIST", "REFRESH",
                      {txt("NAME", "FX"), num("AMOUNT", amount), num("ROT", rot), num("SCALING", scaling),
                       num("MODE", mode)});
    }
};

TEST_F(Refresh, AmountOneRebuildsAndSwapsEveryFrame) {
    MoveListTable.push_back(blankList(16, 8));
    MoveListTable.push_back(blankList(16, 8));
    MoveListTable[1].name = "OTHER";
    run({refresh(1, 2, 0.5f, 1)});
    MoveList& m = MoveListTable[0];
    EXPECT_TRUE(sameTable(m.moveTable, fullTable(16, 8, 2, 0.5f, true)));
    run({refresh(1, 1, 0.25f, 0)});
    EXPECT_TRUE(sameTable(m.moveTable, fullTable(16, 8, 1, 0.25f, false)));
    EXPECT_TRUE(sameTable(m.nextMoveTable, fullTable(16, 8, 2, 0.5f, true)));
    // Only lists whose name contains NAME.
    EXPECT_TRUE(sameTable(MoveListTable[1].moveTable, blankList(16, 8).moveTable));
}

TEST_F(Refresh, AmountZeroDoesNothingAndAQuarterTakesFourFrames) {
    MoveListTable.push_back(blankList(16, 8));
    MoveList& m = MoveListTable[0];
    const std::vector<MoveEntry> start = m.moveTable;
    run({refresh(0, 2, 0.5f, 1)});
    EXPECT_EQ(m.rebuildPosition, 0);
    EXPECT_FLOAT_EQ(m.rebuildScaling, 0.0f);
    for (int frame = 1; frame <= 3; ++frame) {
        run({refresh(0.25f, 2, 0.5f, 1)}, frame);
        EXPECT_EQ(m.rebuildPosition, 32 * frame);
        EXPECT_TRUE(sameTable(m.moveTable, start));
    }
    run({refresh(0.25f, 2, 0.5f, 1)}, 4);
    EXPECT_EQ(m.rebuildPosition, 0);
    EXPECT_TRUE(sameTable(m.moveTable, fullTable(16, 8, 2, 0.5f, true)));
}
