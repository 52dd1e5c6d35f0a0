// The move-table rebuild: geometry, clamping, the pass latch and swap, and REFRESH.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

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
