// The generator's shared numeric routines: random numbers, square roots, colour
// conversion, cosine blend and wrapped sampling.
#include <cmath>
#include <cstring>
#include <limits>

#include "gen_fixture.h"

TEST(GenRandom, FollowsTheMultiplierAndKeepsZero) {
    TexGen.genSeed = 0;
    EXPECT_EQ(genRandom(), 0);
    EXPECT_EQ(TexGen.genSeed, 0u);

    TexGen.genSeed = 1;
    Lcg ref{1};
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(genRandom(), ref.next()) << "draw " << i;
    TexGen.genSeed = 1;
    EXPECT_EQ(genRandom(), 346);  // 22695477 >> 16
}

TEST(IntSqrt, Table) {
    // Values from the Newton steps as described (a step gaining 0 or 1 stops), which
    // differ from the true integer root for some values such as 8 and 48.
    const struct { uint32_t a, root; } cases[] = {
        {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {8, 3}, {15, 3}, {16, 4}, {48, 7},
        {99, 9}, {100, 10}, {1568, 39}, {32768, 181}, {65025, 255}, {65536, 256},
        {1594898, 1262}, {0xFFFFFFFFu, 65535},
    };
    for (const auto& c : cases) EXPECT_EQ(intSqrt(c.a), c.root) << "a = " << c.a;
}

TEST(IntSqrt, NeverBelowTheIntegerRootOverTheEmbossRange) {
    // Emboss relies on this to answer 255 for every sum from 65536 up to 2 x 893^2.
    for (uint32_t a = 0; a <= 2u * 893u * 893u; ++a) {
        const uint32_t r = intSqrt(a);
        ASSERT_LE(uint64_t(r) * r, uint64_t(a) + 2 * uint64_t(r)) << a;  // r <= root + 1
        ASSERT_GE(uint64_t(r + 1) * (r + 1), uint64_t(a) + 1) << a;      // r >= floor(root)
    }
}

TEST(FastSqrt, HalvesTheExponentBits) {
    const struct { float a, root; } cases[] = {
        {1.0f, 1.0f}, {4.0f, 2.0f}, {16.0f, 4.0f}, {2.0f, 1.5f}, {0.25f, 0.5f}, {9.0f, 3.125f},
    };
    for (const auto& c : cases) EXPECT_EQ(fastSqrt(c.a), c.root) << c.a;
    // Zero gives the tiny float with bits 0x1FC00000 (no trap, no NaN).
    uint32_t bits;
    const float zero = fastSqrt(0.0f);
    std::memcpy(&bits, &zero, 4);
    EXPECT_EQ(bits, 0x1FC00000u);
}

TEST(RgbToHsv, Table) {
    const struct { float r, g, b, h, s, v; } cases[] = {
        {255, 0, 0, 0, 1, 255},
        {0, 255, 0, 120, 1, 255},
        {0, 0, 255, 240, 1, 255},
        {255, 0, 255, 300, 1, 255},     // negative hue wraps
        {255, 128, 0, 30.117647f, 1, 255},
        {200, 100, 100, 0, 0.5f, 200},
        {100, 100, 100, -1, 0, 100},    // grey keeps h = -1
        {0, 0, 0, -1, 0, 0},
    };
    for (const auto& c : cases) {
        float h, s, v;
        rgbToHsv(c.r, c.g, c.b, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-4) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-6);
        EXPECT_EQ(v, c.v);
    }
}

TEST(HsvToRgb, Table) {
    const struct { float h, s, v, r, g, b; } cases[] = {
        {0, 1, 255, 255, 0, 0},
        {120, 1, 255, 0, 255, 0},
        {240, 1, 255, 0, 0, 255},
        {720 + 240, 1, 255, 0, 0, 255},  // whole turns are removed
        {-120, 1, 255, 0, 0, 255},
        {60, 1, 200, 200, 200, 0},
        {0, 0.5f, 200, 200, 100, 100},
        {77, 0, 90, 90, 90, 90},         // no saturation: grey whatever the hue
        {359, 1, 100, 100, 0, 1.66664f},
    };
    for (const auto& c : cases) {
        float r, g, b;
        hsvToRgb(c.h, c.s, c.v, r, g, b);
        EXPECT_NEAR(r, c.r, 2e-3) << c.h << "," << c.s << "," << c.v;
        EXPECT_NEAR(g, c.g, 2e-3);
        EXPECT_NEAR(b, c.b, 2e-3);
    }
}

TEST(HsvToRgb, HueJustBelowATurnIsRed) {
    // 359.99997 x 0.016666667 rounds to 6.0: that is the start of the next turn.
    float r, g, b;
    hsvToRgb(std::nextafter(360.0f, 0.0f), 1.0f, 255.0f, r, g, b);
    EXPECT_EQ(r, 255.0f);
    EXPECT_NEAR(g, 0.0f, 1e-3);
    EXPECT_NEAR(b, 0.0f, 1e-3);
}

TEST(HsvToRgb, EndsForHugeAndNonFiniteHues) {
    for (float h : {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        float r, g, b;
        hsvToRgb(h, 1.0f, 255.0f, r, g, b);
        for (float c : {r, g, b}) {
            EXPECT_GE(c, 0.0f) << h;
            EXPECT_LE(c, 255.0f) << h;
        }
    }
}

TEST(CosineBlend, WeightsFollowTheCosine) {
    const uint8_t c00[3] = {0, 10, 200}, c10[3] = {255, 20, 100}, c01[3] = {0, 30, 0}, c11[3] = {255, 40, 50};
    const struct { float fx, fy; Rgb out; } cases[] = {
        {0, 0, {0, 10, 200}},
        {1, 0, {255, 20, 100}},
        {0, 1, {0, 30, 0}},
        {1, 1, {255, 40, 50}},
        {0.5f, 0, {127, 15, 150}},    // weight (1 - cos(pi/2)) / 2 is a hair above 0.5
        {-0.5f, 0, {127, 15, 150}},   // negative fractions weigh as positive ones
        {0.25f, 0, {37, 11, 185}},    // (1 - cos(pi/4)) / 2 = 0.146447
        {0.5f, 0.5f, {127, 25, 87}},
    };
    for (const auto& c : cases) {
        uint8_t out[3];
        cosineBlend(c00, c10, c01, c11, c.fx, c.fy, out);
        EXPECT_EQ((Rgb{out[0], out[1], out[2]}), c.out) << c.fx << "," << c.fy;
    }
}

class GenSampleTest : public GenTest {};

TEST_F(GenSampleTest, WrapsAndTruncatesTowardZero) {
    greyRows(0, {0, 40, 80, 120,  //
                 10, 50, 90, 130,
                 20, 60, 100, 140,
                 30, 70, 110, 150});
    uint8_t out[3];
    genSample(0, -1.0f, 0.0f, out);  // column -1 is column 3
    EXPECT_EQ(out[0], 120);
    genSample(0, 3.0f, -1.0f, out);  // row -1 is row 3
    EXPECT_EQ(out[0], 150);
    genSample(0, 7.0f, 5.0f, out);   // far beyond the edge: (3, 1)
    EXPECT_EQ(out[0], 130);
    // x = -0.5 truncates to 0 with fraction -0.5: between columns 0 and 1, not -1 and 0.
    genSample(0, -0.5f, 0.0f, out);
    EXPECT_EQ(out[0], 20);
    genSample(0, 3.5f, 0.0f, out);   // between column 3 and column 0 (wrapped)
    EXPECT_EQ(out[0], 60);
    genSample(9, 1.0f, 1.0f, out);   // no such buffer: black
    EXPECT_EQ((Rgb{out[0], out[1], out[2]}), grey(0));
    // Positions that are not numbers or lie far outside give defined bytes.
    genSample(0, std::numeric_limits<float>::quiet_NaN(), 1e30f, out);
    genSample(0, -1e30f, std::numeric_limits<float>::infinity(), out);
}
