// Neighbourhood filters: the 3 x 3 kernels on small pictures with exact bytes, the
// uniform-picture table, the median against its five-place insertion, the
// horizontal triangle blur against its plain sum, and the mirror blend.
#include <functional>

#include "gen_fixture.h"
#include "textures/gen_ops.h"

namespace {
using Filter = void (*)(int32_t, int32_t);

// 4 x 4 black with one value at (1, 1).
std::vector<int> spot(int v, int base = 0) {
    std::vector<int> img(16, base);
    img[5] = v;
    return img;
}
}  // namespace

TEST_F(GenTest, UniformPicturesTable) {
    const struct { const char* name; Filter op; int expected; /* -1: the input */ } cases[] = {
        {"blur", opBlur, -1}, {"sharpen", opSharpen, -1}, {"erode", opErode, -1},
        {"dilate", opDilate, -1}, {"median", opMedian, -1}, {"tile2x2", opTile2x2, -1},
        {"emboss", opEmboss, 181}, {"gradientAngle", opGradientAngle, 128},
        {"edgeHorizontal", opEdgeHorizontal, 0}, {"edgeVertical", opEdgeVertical, 0},
    };
    for (const auto& c : cases) {
        for (int v : {0, 1, 37, 128, 254, 255}) {
            fill(0, grey(v));
            c.op(0, 1);
            const std::vector<int> out = reds(1);
            for (int got : out) ASSERT_EQ(got, c.expected < 0 ? v : c.expected) << c.name << " on " << v;
        }
    }
    for (int radius : {0, 1, 3, 9}) {
        fill(0, grey(201));
        opBlurHorizontal(0, 1, radius);
        EXPECT_EQ(px(1, 2, 1), grey(201)) << radius;
    }
}

TEST_F(GenTest, KernelsOnASpot) {
    const struct { const char* name; Filter op; std::vector<int> in, out; } cases[] = {
        {"blur", opBlur, spot(160), {10, 20, 10, 0, 20, 40, 20, 0, 10, 20, 10, 0, 0, 0, 0, 0}},
        {"sharpen", opSharpen, spot(160, 100),
         {93, 85, 93, 100, 85, 250, 85, 100, 93, 85, 93, 100, 100, 100, 100, 100}},
        {"sharpen clamps", opSharpen, spot(160), {0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"dilate", opDilate, spot(100), {100, 100, 100, 0, 100, 100, 100, 0, 100, 100, 100, 0, 0, 0, 0, 0}},
        {"erode", opErode, spot(0, 100), {0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 100, 100, 100, 100, 100}},
        {"median", opMedian, spot(100), std::vector<int>(16, 0)},
        // ex = 128 - 100 on the spot's lower right, 128 + 100 on its upper left...
        {"emboss", opEmboss, spot(100),
         {255, 255, 229, 181, 255, 181, 131, 181, 229, 131, 39, 181, 181, 181, 181, 181}},
        // Diagonal gradients: atan(+-1) gives 127.5 +- 31.875, or +-31.875 for gx < 0.
        {"gradientAngle", opGradientAngle, spot(100),
         {31, 64, 95, 128, 0, 128, 127, 128, 225, 196, 159, 128, 128, 128, 128, 128}},
        // Columns 0, 0, 10, 40: the wrapped edges count too.
        {"edgeVertical", opEdgeVertical, {0, 0, 10, 40, 0, 0, 10, 40, 0, 0, 10, 40, 0, 0, 10, 40},
         {255, 80, 255, 80, 255, 80, 255, 80, 255, 80, 255, 80, 255, 80, 255, 80}},
        {"edgeHorizontal", opEdgeHorizontal, {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 40, 40, 40, 40},
         {255, 255, 255, 255, 80, 80, 80, 80, 255, 255, 255, 255, 80, 80, 80, 80}},
        {"edgeHorizontal on columns", opEdgeHorizontal,
         {0, 0, 10, 40, 0, 0, 10, 40, 0, 0, 10, 40, 0, 0, 10, 40}, std::vector<int>(16, 0)},
    };
    for (const auto& c : cases) {
        greyRows(0, c.in);
        c.op(0, 2);
        EXPECT_EQ(reds(2), c.out) << c.name;
        EXPECT_EQ(TexGen.genBuffers[5], TexGen.genBuffers[0]) << c.name << ": the source is in the scratch buffer";
        // In place: the same result.
        c.op(0, 0);
        EXPECT_EQ(reds(0), c.out) << c.name << " in place";
    }
}

TEST_F(GenTest, GradientAngleOnFlatGradients) {
    // gx = 0 everywhere: 196 for gy > 0 (the row above brighter), 64 for gy < 0.
    greyRows(0, {0, 0, 0, 0, 0, 0, 0, 0, 10, 10, 10, 10, 40, 40, 40, 40});
    opGradientAngle(0, 1);
    EXPECT_EQ(reds(1), (std::vector<int>{196, 196, 196, 196, 64, 64, 64, 64, 64, 64, 64, 64, 196, 196, 196, 196}));
    // gy = 0: atan(0) gives 127 for gx > 0 and 0 for gx < 0.
    greyRows(0, {0, 0, 10, 40, 0, 0, 10, 40, 0, 0, 10, 40, 0, 0, 10, 40});
    opGradientAngle(0, 1);
    EXPECT_EQ(px(1, 0, 2), grey(127));
    EXPECT_EQ(px(1, 1, 2), grey(0));
}

TEST_F(GenTest, MedianIsTheFivePlaceInsertion) {
    // The insertion as described: keep the five largest seen, descending; the
    // result is place 5.
    auto insertion = [](const int s[9]) {
        int p[6] = {0, s[0], 0, 0, 0, 0};  // places 1..5
        for (int n = 1; n < 9; ++n) {
            const int v = s[n];
            if (p[5] >= v) continue;
            if (p[4] >= v) {
                p[5] = v;
                continue;
            }
            int at = 0;
            for (int k = 1; k <= 3 && !at; ++k)
                if (p[k] < v) at = k;
            if (!at) {
                p[5] = p[4];
                p[4] = v;
                continue;
            }
            for (int k = 5; k > at; --k) p[k] = p[k - 1];
            p[at] = v;
        }
        return p[5];
    };
    size(16, 8);
    for (uint32_t salt = 1; salt <= 4; ++salt) {
        pattern(0, salt);
        // Few distinct values as well, so that ties are common.
        if (salt > 2) for (uint8_t& b : TexGen.genBuffers[0]) b &= 0x03;
        opMedian(0, 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
                for (int c = 0; c < 3; ++c) {
                    int s[9], n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) s[n++] = px(0, (x + dx) & 15, (y + dy) & 7)[c];
                    ASSERT_EQ(px(1, x, y)[c], insertion(s)) << x << "," << y << " channel " << c;
                }
    }
}

TEST_F(GenTest, BlurHorizontalIsATriangleAlongRows) {
    size(8, 2);
    greyRows(0, {0, 40, 0, 0, 80, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8});
    opBlurHorizontal(0, 1, 1);
    EXPECT_EQ(reds(1), (std::vector<int>{10, 20, 10, 20, 40, 20, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8}));
    opBlurHorizontal(0, 1, 0);
    EXPECT_EQ(reds(1), reds(0));
    // A negative radius leaves an empty sum: black.
    for (int radius : {-1, -2, INT32_MIN}) {
        opBlurHorizontal(0, 1, radius);
        for (int v : reds(1)) ASSERT_EQ(v, 0) << radius;
    }

    // Radii up to several times the width wrap around the row: the plain weighted sum.
    size(8, 4);
    pattern(0, 9);
    for (int radius : {2, 3, 7, 8, 13, 40}) {
        opBlurHorizontal(0, 1, radius);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                for (int c = 0; c < 3; ++c) {
                    int64_t sum = 0;
                    for (int i = -radius; i <= radius; ++i) sum += px(0, (x + i) & 7, y)[c] * int64_t(radius + 1 - std::abs(i));
                    ASSERT_EQ(px(1, x, y)[c], sum / ((radius + 1) * (radius + 1))) << radius << " at " << x;
                }
    }
    // A divisor beyond 32 bits: (100001)^2.
    size(8, 2);
    pattern(0, 10);
    opBlurHorizontal(0, 1, 100000);
    for (int x = 0; x < 8; ++x)
        for (int c = 0; c < 3; ++c) {
            int64_t sum = 0;
            for (int i = -100000; i <= 100000; ++i) sum += px(0, (x + i) & 7, 0)[c] * int64_t(100001 - std::abs(i));
            ASSERT_EQ(px(1, x, 0)[c], sum / (int64_t(100001) * 100001)) << x;
        }
    opBlurHorizontal(0, 1, INT32_MAX);  // ends, with defined bytes
}

TEST_F(GenTest, MirrorBlendOutsideTheCircle) {
    size(8, 8);
    pattern(0, 4);
    fill(1, grey(9));
    // inset 0: den = 0, so every written pixel is the plain average of its four mirrors.
    opMirrorBlend(0, 1, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int dx = x - 4, dy = y - 4;
            if (dx * dx + dy * dy <= 16) {
                ASSERT_EQ(px(1, x, y), grey(9)) << "inside the circle: untouched at " << x << "," << y;
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                const int sum = px(0, x, y)[c] + px(0, x, 7 - y)[c] + px(0, 7 - x, 7 - y)[c] + px(0, 7 - x, y)[c];
                ASSERT_EQ(px(1, x, y)[c], int(0.25f * float(px(0, x, y)[c]) + 0.25f * float(sum - px(0, x, y)[c])));
            }
        }

    // inset 2: R = 2, den = 16 - 4 = 12, k = 0.0625. Pixel (1, 4): d = 5, t = 0.3125,
    // p = 0.6875, q = 0.333333 t.
    fill(0, grey(0));
    set(0, 1, 4, grey(200));
    set(0, 1, 3, grey(100));
    set(0, 6, 3, grey(100));
    set(0, 6, 4, grey(100));
    opMirrorBlend(0, 2, 2);
    EXPECT_EQ(px(2, 1, 4), grey(168));
    EXPECT_EQ(px(2, 2, 4), grey(0));  // d = 0: not written (buffer 2 was black)

    // Wide pictures: weights outside 0..1 stay within bytes.
    size(16, 4);
    pattern(0, 5);
    opMirrorBlend(0, 1, 0);
    opMirrorBlend(0, 1, INT32_MIN);
}

TEST_F(GenTest, GradientAngleOfSteepAndGentleSlopes) {
    // Gradients inside and outside the operator's table of small ones. Two equal rows:
    // the rows above and below a pixel are the same, so gy = 0 and the angle is 127
    // for gx > 0, 0 for gx < 0 and 128 for gx = 0.
    size(8, 2);
    for (int k : {1, 15, 16, 31, 32, 36}) {
        std::vector<int> row;
        for (int x = 0; x < 8; ++x) row.push_back(std::min(255, k * x));
        row.insert(row.end(), row.begin(), row.end());
        greyRows(0, row);
        opGradientAngle(0, 1);
        for (int x = 0; x < 8; ++x) {
            const int gx = 4 * (row[size_t((x + 7) & 7)] - row[size_t((x + 1) & 7)]);
            ASSERT_EQ(px(1, x, 0)[0], gx > 0 ? 127 : gx < 0 ? 0 : 128) << k << " at " << x;
        }
    }
    // A diagonal step of 200 (outside the table) and of 20 (inside) give the same
    // angle: atan(1).
    for (int v : {20, 200}) {
        size(4, 4);
        greyRows(0, spot(v));
        opGradientAngle(0, 1);
        EXPECT_EQ(px(1, 2, 2), grey(159)) << v;
        EXPECT_EQ(px(1, 0, 0), grey(31)) << v;
    }
}
