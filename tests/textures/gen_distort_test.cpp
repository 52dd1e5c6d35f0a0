// Distortions: shift, tiling, jitter, kaleidoscope, twirl, sine warp, displacement,
// log-polar and tunnel, at positions where the expected bytes are exact.
#include <cmath>

#include "gen_fixture.h"
#include "textures/gen_ops.h"

namespace {
// 4 x 4 grey picture with value 10 y + x + base.
std::vector<int> indexPicture(int base = 0) {
    std::vector<int> v;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) v.push_back(base + 10 * y + x);
    return v;
}
}  // namespace

TEST_F(GenTest, ShiftWrapsBothWays) {
    pattern(0, 11);
    opShift(0, 1, 4, -8);  // whole turns
    EXPECT_EQ(TexGen.genBuffers[1], TexGen.genBuffers[0]);
    opShift(0, 1, -1, 0);  // one to the right, the last column wrapping to the first
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(px(1, x, y), px(0, (x + 3) & 3, y));
    opShift(0, 1, INT32_MAX, INT32_MIN + 1);  // (x + 3) AND 3, (y + 1) AND 3
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(px(1, x, y), px(0, (x + 3) & 3, (y + 1) & 3));
    // Shifting the scratch buffer onto itself goes pixel by pixel: the last pixel of a
    // row reads the first one, already rewritten.
    greyRows(5, indexPicture());
    opShift(5, 2, 1, 0);
    EXPECT_EQ(reds(2), (std::vector<int>{1, 2, 3, 1, 11, 12, 13, 11, 21, 22, 23, 21, 31, 32, 33, 31}));
}

TEST_F(GenTest, Tile2x2AveragesHalfSizeCopies) {
    greyRows(0, {0, 200, 0, 200, 200, 0, 200, 0, 0, 200, 0, 200, 200, 0, 200, 0});
    opTile2x2(0, 1);
    for (int v : reds(1)) ASSERT_EQ(v, 100);
    greyRows(0, indexPicture());
    opTile2x2(0, 0);
    EXPECT_EQ(reds(0), (std::vector<int>{5, 7, 5, 7, 25, 27, 25, 27, 5, 7, 5, 7, 25, 27, 25, 27}));
    EXPECT_EQ(TexGen.genBuffers[5], TexGen.genBuffers[0]);  // built in the scratch buffer
}

TEST_F(GenTest, JitterDrawsTwoOffsetsPerPixel) {
    size(8, 8);
    pattern(0, 12);
    const struct { int amount, shift; } cases[] = {{0, 16}, {1, 15}, {3, 13}, {16, 0}, {20, 0}, {-5, 16}};
    for (const auto& c : cases) {
        opJitter(0, 1, 4711, c.amount);
        Lcg r{4711};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int ox = (r.next() - 32767) >> c.shift;
                const int oy = (r.next() - 32767) >> c.shift;
                ASSERT_EQ(px(1, x, y), px(0, (x + ox) & 7, (y + oy) & 7)) << "amount " << c.amount;
            }
        EXPECT_EQ(TexGen.genSeed, uint32_t(r.seed));
    }
}

TEST_F(GenTest, KaleidoscopeMirrorsAQuadrant) {
    greyRows(0, indexPicture());
    opKaleidoscope(0, 1, 0);
    EXPECT_EQ(reds(1), (std::vector<int>{0, 1, 1, 0, 10, 11, 11, 10, 10, 11, 11, 10, 0, 1, 1, 0}));
    opKaleidoscope(0, 1, 1);
    EXPECT_EQ(reds(1), (std::vector<int>{3, 2, 2, 3, 13, 12, 12, 13, 13, 12, 12, 13, 3, 2, 2, 3}));
    opKaleidoscope(0, 1, 5);  // wraps to 1
    EXPECT_EQ(reds(1), (std::vector<int>{3, 2, 2, 3, 13, 12, 12, 13, 13, 12, 12, 13, 3, 2, 2, 3}));

    // Quadrant 2 with another destination: built from the destination's own previous
    // bottom-right quadrant; nothing of the source remains.
    greyRows(1, indexPicture(100));
    opKaleidoscope(0, 1, 2);
    EXPECT_EQ(reds(1), (std::vector<int>{133, 132, 132, 133, 123, 122, 122, 123,
                                         123, 122, 122, 123, 133, 132, 132, 133}));
    greyRows(1, indexPicture(100));
    opKaleidoscope(0, 1, 3);
    EXPECT_EQ(reds(1), (std::vector<int>{130, 131, 131, 130, 120, 121, 121, 120,
                                         120, 121, 121, 120, 130, 131, 131, 130}));

    // Quadrant 0 on a larger picture: symmetric both ways.
    size(16, 8);
    pattern(2, 13);
    opKaleidoscope(2, 2, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(px(2, x, y), px(2, 15 - x, y));
            ASSERT_EQ(px(2, x, y), px(2, x, 7 - y));
        }
}

TEST_F(GenTest, TwirlKeepsTheOutsideOfItsCircle) {
    size(16, 16);
    pattern(0, 14);
    opTwirl(0, 1, 0.0f, 1.0f);  // no twist: every sample lands on its own pixel
    EXPECT_EQ(TexGen.genBuffers[1], TexGen.genBuffers[0]);
    opTwirl(0, 1, 5.0f, 0.5f);
    int changed = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int dx = x - 8, dy = y - 8;
            if (fastSqrt(float(dx * dx + dy * dy)) >= 8.0f) {
                ASSERT_EQ(px(1, x, y), px(0, x, y)) << x << "," << y;
            } else {
                changed += px(1, x, y) != px(0, x, y);
            }
        }
    EXPECT_GT(changed, 0);
    opTwirl(0, 1, 1.0f, 0.0f);  // an infinite 1 / scale: defined bytes
}

TEST_F(GenTest, SineWarpMovesColumns) {
    greyRows(0, {0, 0, 0, 0, 20, 20, 20, 20, 40, 40, 40, 40, 60, 60, 60, 60});
    opSineWarp(0, 1, 0, 0, 0, 0);
    EXPECT_EQ(reds(1), reds(0));
    // fx = pi / 2, ax = 1: column 1 reads one row down (sin = 1), column 3 one row up
    // (sin = -1), column 0 stays (sin 0 = 0).
    opSineWarp(0, 1, 0, 0, 1.5707964f, 1);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(px(1, 0, y), grey(20 * y));
        EXPECT_EQ(px(1, 1, y), grey(20 * ((y + 1) & 3)));
        EXPECT_EQ(px(1, 3, y), grey(20 * ((y + 3) & 3)));
    }
}

TEST_F(GenTest, DisplaceReadsTheMapsBrightestChannel) {
    greyRows(0, indexPicture());
    fill(1, {0, 0, 0});
    opDisplace(0, 1, 2, 7.5f, -3.0f);
    EXPECT_EQ(reds(2), reds(0));
    fill(1, {2, 0, 1});  // max channel 2: x + 2 x 0.5 = x + 1
    opDisplace(0, 1, 2, 0.5f, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) ASSERT_EQ(px(2, x, y), px(0, (x + 1) & 3, y));
    EXPECT_EQ(TexGen.genBuffers[5], TexGen.genBuffers[2]);  // built in the scratch buffer
}

TEST_F(GenTest, LogPolarStartsOneRightOfTheCentre) {
    size(8, 8);
    pattern(0, 15);
    opLogPolar(0, 1);
    // Pixel (0, 0): r = exp(0) = 1, angle 0: the sample is (W/2 + 1, H/2).
    EXPECT_EQ(px(1, 0, 0), px(0, 5, 4));
    EXPECT_EQ(TexGen.genBuffers[5], TexGen.genBuffers[1]);
}

TEST_F(GenTest, TunnelCentreColumnRepeatsItsLeftNeighbour) {
    size(8, 8);
    pattern(0, 16);
    opTunnel(0, 1, 2.0f);
    for (int y = 0; y < 8; ++y) ASSERT_EQ(px(1, 4, y), px(1, 3, y)) << y;
    // On the centre row the angle is 0: u = W/2 right of the centre, 0 left of it,
    // and v = depth / |dx|.
    EXPECT_EQ(px(1, 5, 4), px(0, 4, 2));
    EXPECT_EQ(px(1, 3, 4), px(0, 0, 2));
    EXPECT_EQ(px(1, 6, 4), px(0, 4, 1));
    opTunnel(0, 0, std::nanf(""));  // defined bytes
}
