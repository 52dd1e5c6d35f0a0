// Generator operators: noise, plasma, fractal noise, radial, checker and blobs.
#include <cmath>
#include <cstring>

#include "gen_fixture.h"
#include "textures/gen_ops.h"

namespace {
// Value noise written straight from its description (every offset of every cell,
// corners read from the picture as it stands), for comparison with the operator.
std::vector<uint8_t> referenceNoise(int cell, uint32_t seed, int range, bool colour) {
    const int w = TexGen.genWidth, h = TexGen.genHeight, mx = w - 1, my = h - 1;
    if (cell < 1) cell = 1;
    std::vector<uint8_t> img(size_t(w) * h * 3, 0);
    Lcg ref{seed};
    auto at = [&](int x, int y) { return &img[3 * (size_t(y & my) * w + (x & mx))]; };
    for (int y = 0; y < h; y += cell)
        for (int x = 0; x < w; x += cell) {
            uint8_t* p = at(x, y);
            p[0] = uint8_t((range - 1) & ref.next());
            p[1] = colour ? uint8_t((range - 1) & ref.next()) : p[0];
            p[2] = colour ? uint8_t((range - 1) & ref.next()) : p[0];
        }
    if (cell > 1) {
        const float inv = 1.0f / float(cell);
        for (int y = 0; y < h; y += cell)
            for (int x = 0; x < w; x += cell) {
                uint8_t c00[3], c10[3], c01[3], c11[3];
                std::memcpy(c00, at(x, y), 3);
                std::memcpy(c10, at(x + cell, y), 3);
                std::memcpy(c01, at(x, y + cell), 3);
                std::memcpy(c11, at(x + cell, y + cell), 3);
                for (int j = 0; j < cell; ++j)
                    for (int i = 0; i < cell; ++i)
                        cosineBlend(c00, c10, c01, c11, float(i) * inv, float(j) * inv, at(x + i, y + j));
            }
    }
    return img;
}
}  // namespace

TEST_F(GenTest, NoiseCellOneIsTheRandomSequence) {
    size(8, 4);
    opNoise(2, 1, 4242, 256, false);
    Lcg ref{4242};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(px(2, x, y), grey(ref.next() & 255)) << x << "," << y;
    EXPECT_EQ(TexGen.genSeed, uint32_t(ref.seed));
}

TEST_F(GenTest, NoiseRangeIsABitMask) {
    const struct { int range, mask; } cases[] = {{256, 255}, {128, 127}, {1, 0}, {0, 255}, {100, 99}, {-1, 254}, {257, 0}};
    for (const auto& c : cases) {
        opNoise(0, 1, 5, c.range, true);
        Lcg ref{5};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int r = ref.next() & c.mask, g = ref.next() & c.mask, b = ref.next() & c.mask;
                ASSERT_EQ(px(0, x, y), (Rgb{uint8_t(r), uint8_t(g), uint8_t(b)})) << "range " << c.range;
            }
    }
}

TEST_F(GenTest, NoiseMatchesItsDescription) {
    // Cells that divide the size, cells that do not (wrapped writes overwrite the row's
    // first pixels), cells larger than the picture, and cells below 1 (taken as 1).
    const struct { int w, h, cell; bool colour; } cases[] = {
        {8, 8, 2, false}, {8, 8, 4, true}, {8, 8, 3, false}, {8, 4, 5, true}, {16, 8, 6, true},
        {4, 4, 8, false}, {8, 2, 19, true}, {4, 4, 0, false}, {4, 4, -5, true},
    };
    for (const auto& c : cases) {
        size(c.w, c.h);
        opNoise(3, c.cell, 31337, 256, c.colour);
        ASSERT_EQ(TexGen.genBuffers[3], referenceNoise(c.cell, 31337, 256, c.colour))
            << c.w << "x" << c.h << " cell " << c.cell;
    }
}

TEST_F(GenTest, NoiseInterpolatesWithTheCosine) {
    size(4, 4);
    opNoise(0, 2, 1, 256, false);
    Lcg ref{1};
    const int v00 = ref.next() & 255, v20 = ref.next() & 255;
    // Halfway between two grid values: weight (1 - cos(pi / 2)) / 2, a hair above 0.5.
    const double half = (1.0 - std::cos(0.5 * 3.14159274)) * 0.5;
    EXPECT_EQ(px(0, 0, 0), grey(v00));
    EXPECT_EQ(px(0, 2, 0), grey(v20));
    EXPECT_NEAR(px(0, 1, 0)[0], v00 * (1 - half) + v20 * half, 1.0);
}

TEST_F(GenTest, FractalNoiseOctaves) {
    size(16, 16);
    // One octave: only the cleared first run.
    opFractalNoise(0, 8, 5, 256, 128, 1, true);
    for (int v : reds(0)) ASSERT_EQ(v, 0);

    // Cell 8 gives at most three added octaves (cells 4, 2, 1).
    opFractalNoise(1, 8, 5, 256, 128, 4, false);
    const uint32_t seedAfter = TexGen.genSeed;
    opFractalNoise(2, 8, 5, 256, 128, 30, false);
    EXPECT_EQ(TexGen.genBuffers[2], TexGen.genBuffers[1]);
    EXPECT_EQ(TexGen.genSeed, seedAfter);
    opFractalNoise(3, 8, 5, 256, 128, 3, false);
    EXPECT_NE(TexGen.genBuffers[3], TexGen.genBuffers[1]);

    // The same as its description: a range-1 run, then noise octaves with the
    // amplitude x persistence / 256 added with saturation.
    opFractalNoise(4, 8, 77, 200, 300, 4, true);
    opNoise(0, 8, 77, 1, true);
    std::vector<uint8_t> expected = TexGen.genBuffers[0];
    int amplitude = 200;
    for (int cell = 4; cell >= 1; cell /= 2) {
        amplitude = (amplitude * 300) >> 8;
        opNoise(1, cell, 0, amplitude, true);
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = uint8_t(std::min(255, expected[i] + TexGen.genBuffers[1][i]));
    }
    EXPECT_EQ(TexGen.genBuffers[4], expected);

    // Amplitude falling to 0 stops early, and a cell below 1 is taken as 1.
    opFractalNoise(2, 8, 5, 1, 128, 6, false);
    for (int v : reds(2)) ASSERT_EQ(v, 0);
    opFractalNoise(2, 0, 5, 256, 128, 6, false);
}

TEST_F(GenTest, PlasmaWrapsToItsLowByte) {
    size(8, 2);
    const float halfPi = 1.5707964f;
    opPlasma(0, halfPi, halfPi, 256);
    EXPECT_EQ(reds(0), (std::vector<int>{127, 190, 126, 63, 127, 190, 127, 63,  //
                                         190, 254, 190, 127, 190, 254, 190, 127}));
    EXPECT_EQ(px(0, 1, 1), grey(254));
    const struct { float amplitude; int value; } flat[] = {{512, 254}, {1024, 252}, {-256, 129}, {0, 0}};
    for (const auto& c : flat) {
        opPlasma(1, 0, 0, c.amplitude);
        EXPECT_EQ(px(1, 5, 1), grey(c.value)) << c.amplitude;
    }
}

TEST_F(GenTest, RadialFallsFromTheCentre) {
    size(8, 8);
    opRadial(0, 1.0f);
    EXPECT_EQ(px(0, 4, 4), grey(255));  // d = fastSqrt(0), a tiny number
    EXPECT_EQ(px(0, 0, 4), grey(75));   // d = 1
    EXPECT_EQ(px(0, 2, 4), grey(165));  // d = fastSqrt(0.25) = 0.5
    EXPECT_EQ(px(0, 4, 2), grey(165));
    EXPECT_EQ(px(0, 0, 0), grey(0));    // d = fastSqrt(2) = 1.5, below 0
    opRadial(1, -1.0f);
    EXPECT_EQ(px(1, 0, 0), grey(255));  // above 255
}

TEST_F(GenTest, CheckerBoards) {
    const Rgb a{10, 20, 30}, b{200, 210, 220};
    size(32, 32);
    opChecker(0, 8, 8, a[0], a[1], a[2], b[0], b[1], b[2]);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(px(0, x, y), ((x / 8 + y / 8) % 2 == 0 ? b : a)) << x << "," << y;

    // One cell across: rows alternate B, A inside a cell row; the next cell row
    // starts with A.
    opChecker(1, 32, 8, a[0], a[1], a[2], b[0], b[1], b[2]);
    for (int y = 0; y < 16; ++y) EXPECT_EQ(px(1, 7, y), (y % 2 == 0) == (y < 8) ? b : a) << y;

    // W div cell width even with a remainder: one more toggle per row, so every row
    // of a cell row is the same.
    size(8, 4);
    opChecker(2, 3, 100, 1, 1, 1, 2, 2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(px(2, x, y)[0], (x / 3) % 2 == 0 ? 2 : 1) << x << "," << y;

    // Cell sizes below 1 are taken as 1: a board of single pixels.
    opChecker(3, 0, -4, 1, 1, 1, 2, 2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(px(3, x, y)[0], (x + y) % 2 == 0 ? 2 : 1) << x << "," << y;
}

TEST_F(GenTest, BlobsDrawPointsThenSumThePolynomial) {
    size(16, 16);
    opBlobs(0, 555, 1, false);
    Lcg ref{555};
    const int bx = ((ref.next() * 16) >> 8) & 15, by = ((ref.next() * 16) >> 8) & 15;
    const double intensity = 150.0 * (0.1 + (ref.next() & 255) / 255.0);
    EXPECT_EQ(TexGen.genSeed, uint32_t(ref.seed));
    const double r2 = 0.333333 * 16 * 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double d = ((by - y) * (by - y) + (bx - x) * (bx - x)) / r2;
            const double v = intensity * (1 - 2.444444 * d + 1.888888 * d * d - 0.444444 * d * d * d);
            const Rgb got = px(0, x, y);
            ASSERT_NEAR(got[0], std::clamp(v, 0.0, 255.0), 1.0) << x << "," << y;
            ASSERT_EQ(got[1], got[0]);
        }
    EXPECT_EQ(px(0, bx, by), grey(int(intensity)));

    // Colour draws three intensities per point, after the position.
    opBlobs(1, 555, 1, true);
    Lcg colourRef{555};
    colourRef.next();
    colourRef.next();
    int expected[3];
    for (int& e : expected) e = int(150.0 * (0.1 + (colourRef.next() & 255) / 255.0));
    EXPECT_EQ(px(1, bx, by), (Rgb{uint8_t(expected[0]), uint8_t(expected[1]), uint8_t(expected[2])}));

    // More than 16 points are 16; none gives black.
    opBlobs(2, 9, 16, true);
    const uint32_t seed16 = TexGen.genSeed;
    opBlobs(3, 9, 40, true);
    EXPECT_EQ(TexGen.genBuffers[3], TexGen.genBuffers[2]);
    EXPECT_EQ(TexGen.genSeed, seed16);
    opBlobs(3, 9, -3, true);
    for (int v : reds(3)) ASSERT_EQ(v, 0);
}
