// Per-pixel colour operators: RGB and HSV changes, sine curve, invert, bit
// rotation and the two histogram operators.
#include <cmath>
#include <functional>

#include "gen_fixture.h"
#include "textures/gen_ops.h"

namespace {
struct ColourCase {
    const char* name;
    std::function<void()> run;  // src 0, dst 1
    Rgb in, out;
};
}  // namespace

TEST_F(GenTest, ColourOperatorsPerPixel) {
    const ColourCase cases[] = {
        {"scaleRgb", [] { opScaleRgb(0, 1, 0.5f, 2, 1.5f); }, {100, 50, 200}, {50, 100, 255}},
        {"scaleRgb negative", [] { opScaleRgb(0, 1, -1, 0, 0.999f); }, {100, 50, 200}, {0, 0, 199}},
        {"addRgb", [] { opAddRgb(0, 1, -120, 10, 100); }, {100, 50, 200}, {0, 60, 255}},
        {"addRgb extreme", [] { opAddRgb(0, 1, INT32_MIN, INT32_MAX, 0); }, {100, 50, 200}, {0, 255, 200}},
        {"invert", [] { opInvert(0, 1); }, {100, 50, 255}, {155, 205, 0}},
        {"rotateBits 1", [] { opRotateBits(0, 1, 1); }, {0x81, 0x40, 0xFF}, {0x03, 0x80, 0xFF}},
        {"rotateBits 3", [] { opRotateBits(0, 1, 3); }, {0x81, 0x40, 0x12}, {0x0C, 0x02, 0x90}},
        {"rotateBits 0", [] { opRotateBits(0, 1, 0); }, {0x81, 0x40, 0x12}, {0x81, 0x40, 0x12}},
        {"rotateBits 8", [] { opRotateBits(0, 1, 8); }, {0x81, 0x40, 0x12}, {0x81, 0x40, 0x12}},
        {"rotateBits 9 as 1", [] { opRotateBits(0, 1, 9); }, {0x81, 0x40, 0xFF}, {0x03, 0x80, 0xFF}},
        {"rotateBits -1 as 7", [] { opRotateBits(0, 1, -1); }, {0x81, 0x40, 0x12}, {0xC0, 0x20, 0x09}},
        // kc = f x pi: value 1 at f = 0.5 is sin(pi / 2) = 1; value 2 is sin(pi), a hair
        // above 0; value 3 is sin(3 pi / 2) = -1.
        {"sineCurve", [] { opSineCurve(0, 1, 0.5f, 0.5f, 0.5f); }, {1, 2, 3}, {255, 127, 0}},
        {"sineCurve flat", [] { opSineCurve(0, 1, 0, 0, 0); }, {1, 2, 3}, {127, 127, 127}},
        // HSV: pure hues and greys keep exact values.
        {"scaleHsv red", [] { opScaleHsv(0, 1, 1, 0.5f, 1); }, {255, 0, 0}, {255, 127, 127}},
        {"scaleHsv value", [] { opScaleHsv(0, 1, 1, 1, 0.5f); }, {0, 200, 0}, {0, 100, 0}},
        {"scaleHsv value clamps", [] { opScaleHsv(0, 1, 1, 1, 3); }, {0, 0, 100}, {0, 0, 255}},
        {"scaleHsv saturation clamps", [] { opScaleHsv(0, 1, 1, -2, 1); }, {255, 0, 0}, {255, 255, 255}},
        {"scaleHsv grey", [] { opScaleHsv(0, 1, 5, 5, 2); }, {100, 100, 100}, {200, 200, 200}},
        {"addHsv hue", [] { opAddHsv(0, 1, 120, 0, 0); }, {255, 0, 0}, {0, 255, 0}},
        {"addHsv hue wraps", [] { opAddHsv(0, 1, -120, 0, 0); }, {255, 0, 0}, {0, 0, 255}},
        // A grey pixel has h = -1: adding saturation gives hue 359.
        {"addHsv grey", [] { opAddHsv(0, 1, 0, 1, 0); }, {100, 100, 100}, {100, 0, 1}},
        {"addHsv value", [] { opAddHsv(0, 1, 0, 0, -300); }, {10, 200, 30}, {0, 0, 0}},
    };
    for (const ColourCase& c : cases) {
        fill(0, c.in);
        set(0, 3, 3, grey(0));  // a second colour so that runs of equal pixels end
        c.run();
        EXPECT_EQ(px(1, 1, 2), c.out) << c.name;
        EXPECT_EQ(px(1, 2, 3), c.out) << c.name;
    }
}

TEST_F(GenTest, ColourOperatorsWorkInPlace) {
    pattern(2, 3);
    const std::vector<uint8_t> before = TexGen.genBuffers[2];
    opInvert(2, 2);
    for (size_t i = 0; i < before.size(); ++i) ASSERT_EQ(TexGen.genBuffers[2][i], 255 - before[i]);
    opScaleHsv(2, 2, 1, 1, 1);
    opAddHsv(2, 2, std::nanf(""), std::nanf(""), std::nanf(""));  // defined bytes, no hang
    opScaleHsv(2, 2, 1e30f, 1e30f, -1e30f);
}

TEST_F(GenTest, EqualizeAccumulatesTheHistogram) {
    size(2, 2);
    greyRows(0, {0, 0, 100, 200});
    set(0, 1, 1, {200, 7, 7});  // channels are counted apart
    opEqualize(0, 1);
    // Red: 0 twice, 100 once, 200 once; steps of 255 / 4 = 63.75.
    EXPECT_EQ(reds(1), (std::vector<int>{128, 128, 191, 255}));
    EXPECT_EQ(px(1, 1, 1), (Rgb{255, 191, 191}));  // green and blue: 0, 0, 100, 7
    EXPECT_EQ(px(1, 0, 1), (Rgb{191, 255, 255}));
}

TEST_F(GenTest, StretchSpreadsIntoTheUsedRange) {
    size(2, 2);
    greyRows(0, {50, 50, 100, 150});
    opStretch(0, 1);
    // lo 50, hi 150: the accumulator starts at 50 and grows by 100 / 4 per pixel.
    EXPECT_EQ(reds(1), (std::vector<int>{100, 100, 125, 150}));
    // A uniform picture keeps its value.
    for (int v : {0, 77, 255}) {
        fill(0, grey(v));
        opStretch(0, 1);
        EXPECT_EQ(px(1, 1, 0), grey(v));
        opEqualize(0, 1);
        EXPECT_EQ(px(1, 1, 0), grey(255));
    }
}
