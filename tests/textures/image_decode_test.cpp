// Packed image decoder: exact small files, the synthesis smoothing rules, the
// output rounding, and agreement with a literal slow decoder on random streams.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/textures/image_fixture.h"
#include "tests/textures/image_reference.h"
#include "textures/image.h"

namespace {

std::vector<uint8_t> decodeOk(const std::vector<uint8_t>& file, ImageHeader* header = nullptr) {
    ImageHeader h;
    std::vector<uint8_t> pixels;
    std::string error;
    EXPECT_TRUE(imageDecode(file, h, pixels, true, error)) << error;
    if (header) *header = h;
    return pixels;
}

// 2 x 2 grey, L = 0: coefficients row-major are low, horizontal detail,
// vertical detail, diagonal detail.
PackedFixture grey2x2(std::vector<int> symbols, std::vector<int> values,
                      std::vector<double> table = {1, 1}) {
    PackedFixture f;
    f.tables[0] = table;
    f.symbols[0] = symbols;
    f.values[0] = values;
    return f;
}

TEST(ImageDecode, FlatTwoByTwoHalvesTheLowValue) {
    ImageHeader h;
    auto pixels = decodeOk(grey2x2({2, 0, 0, 0}, {200}).bytes(), &h);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{100, 100, 100, 100}));
    EXPECT_EQ(h.width, 2);
    EXPECT_EQ(h.height, 2);
    EXPECT_EQ(h.bitsPerPixel, 8);
}

TEST(ImageDecode, RunFollowedByZeroSymbolWritesOneZero) {
    // Low 200, a run of length value 0 + (0 << 8) = one zero, then 40 and -20.
    // Had the run written two zeros, 40 would land on the diagonal.
    auto pixels = decodeOk(grey2x2({2, 1, 0, 2, 3}, {200, 0, 40, 20}).bytes());
    // Vertical: (200 +- 40) c; horizontal details (0 +- -20) c; outputs / 2.
    EXPECT_EQ(pixels, (std::vector<uint8_t>{110, 130, 90, 70}));
}

TEST(ImageDecode, LongRunUsesTheNextSymbolAsHighBits) {
    // 8-bit values: a run value of 1 with high symbol 1 is 257 zeros plus one.
    PackedFixture f;
    f.width = 32;
    f.height = 16;
    f.tables[0] = {1, 1};
    f.symbols[0] = {2, 1, 1, 0};  // 1 + 258 + 1 = 260 coefficients ...
    f.values[0] = {255, 1};
    for (int k = 260; k < 512; ++k) f.symbols[0].push_back(0);
    ImageHeader h;
    auto pixels = decodeOk(f.bytes(), &h);
    ASSERT_EQ(pixels.size(), 512u);
    // Only the first low value is set: its 2 x 2 block is 255 c c = 127.5 -> 128.
    EXPECT_EQ(pixels[0], 128);
    EXPECT_EQ(pixels[1], 128);
    EXPECT_EQ(pixels[32], 128);
    EXPECT_EQ(pixels[33], 128);
    EXPECT_EQ(pixels[2], 0);
}

TEST(ImageDecode, ZeroScaleZeroesItsBand) {
    // Large details with a detail scale of 0 leave the flat low value.
    auto pixels = decodeOk(grey2x2({2, 2, 3, 2}, {200, 90, 70, 50}, {0, 1}).bytes());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{100, 100, 100, 100}));
    // And a zero low-pass scale with zero details gives black.
    EXPECT_EQ(decodeOk(grey2x2({2, 0, 0, 0}, {200}, {1, 0}).bytes()),
              (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(ImageDecode, ThreeBitValuesCrossByteBoundaries) {
    // Values 5, 3, 7, 6 at bits 0-2, 3-5, 6-8, 9-11 written by hand:
    // byte 0 = 101 | 011 << 3 | (111 & 11) << 6 = 0xDD; byte 1 = 1 | 110 << 1 = 0x0D.
    // Both scales 0.1, so the coefficients are 50, 30, -70, 60.
    PackedFixture f = grey2x2({2, 2, 3, 2}, {}, {0.1, 0.1});
    f.valueBits[0] = 3;
    f.valueCount[0] = 4;
    auto file = f.bytes();
    file.push_back(0xDD);
    file.push_back(0x0D);
    // Vertical (50 -+ 70) c and (30 +- 60) c, then horizontal, each over 2.
    EXPECT_EQ(decodeOk(file), (std::vector<uint8_t>{35, 0, 45, 75}));
}

TEST(ImageDecode, ColourConvertsYuvToBgrZero) {
    // Y 100, U 20, V -10 everywhere.
    PackedFixture f = uniformColourFixture();
    // R = 100 - 11.40251 = 88.6; B = 100 + 40.56796 = 140.57;
    // G = 1.694915 (100 - 0.3 R - 0.11 B) = 98.23.
    auto pixels = decodeOk(f.bytes());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{141, 98, 89, 0, 141, 98, 89, 0, 141, 98, 89, 0, 141, 98,
                                            89, 0}));
}

TEST(ImageDecode, WithoutAllocateWritesIntoTheCallersBuffer) {
    std::vector<uint8_t> pixels(6, 7);
    ImageHeader h;
    std::string error;
    ASSERT_TRUE(imageDecode(grey2x2({2, 0, 0, 0}, {200}).bytes(), h, pixels, false, error));
    EXPECT_EQ(pixels, (std::vector<uint8_t>{100, 100, 100, 100, 7, 7}));
}

TEST(ImageDecode, OutputRounding) {
    struct Case {
        double v;
        int expected;
    };
    const Case cases[] = {{255.0, 255},   {300.0, 255},  {254.5, 254},      {253.5, 254},
                          {127.5, 128},   {0.5, 0},      {1.5, 2},          {-0.3, 0},
                          {0.0, 0},       {254.49, 254}, {std::nan(""), 0}, {-INFINITY, 0},
                          {INFINITY, 255}};
    for (const Case& c : cases) EXPECT_EQ(imageByte(c.v), c.expected) << c.v;
}

// The smoothing rules on one line of four low values and four details, run
// once down a column (vertical step) and once along a row (horizontal step).
struct SmoothCase {
    const char* name;
    double low[4], detail[4];
    double expected[8];  // after both steps of a flat other direction: value / 2
};

const SmoothCase smoothCases[] = {
    // Every inner output blends: 0.8 own + 0.2 neighbour on its side.
    {"rising", {10, 20, 40, 80}, {0, 0, 0, 0}, {5, 5, 9, 12, 18, 24, 40, 40}},
    // A detail at i = 1 keeps that pair plain and stops the blend above i = 2.
    {"detail", {10, 20, 40, 80}, {0, 4, 0, 0}, {5, 5, 12, 8, 20, 24, 40, 40}},
    // Equal lows on the far side (L[0] = L[1]) stop the blends that look there.
    {"flat start", {10, 10, 40, 80}, {0, 0, 0, 0}, {5, 5, 5, 5, 17, 20, 40, 40}},
    // Equal lows at the end (L[2] = L[3]) stop the blends that look there.
    {"flat end", {10, 20, 40, 40}, {0, 0, 0, 0}, {5, 5, 10, 12, 20, 20, 20, 20}},
};

TEST(ImageSynthesis, SmoothingRulesDownAColumn) {
    for (const SmoothCase& c : smoothCases) {
        // 2 wide, 8 high: column 0 carries the case, column 1 stays 0.
        std::vector<double> a(16, 0.0);
        for (int i = 0; i < 4; ++i) {
            a[2 * i] = c.low[i];
            a[2 * (i + 4)] = c.detail[i];
        }
        haarSynthesis(a, 2, 2, 8, 0);
        for (int y = 0; y < 8; ++y) {
            EXPECT_NEAR(a[2 * y], c.expected[y], 1e-9) << c.name << " row " << y;
            EXPECT_NEAR(a[2 * y + 1], c.expected[y], 1e-9) << c.name << " row " << y;
        }
    }
}

TEST(ImageSynthesis, SmoothingRulesAlongARow) {
    for (const SmoothCase& c : smoothCases) {
        // 8 wide, 2 high: row 0 carries the case, row 1 stays 0.
        std::vector<double> a(16, 0.0);
        for (int i = 0; i < 4; ++i) {
            a[i] = c.low[i];
            a[i + 4] = c.detail[i];
        }
        haarSynthesis(a, 8, 8, 2, 0);
        for (int x = 0; x < 8; ++x) {
            EXPECT_NEAR(a[x], c.expected[x], 1e-9) << c.name << " column " << x;
            EXPECT_NEAR(a[8 + x], c.expected[x], 1e-9) << c.name << " column " << x;
        }
    }
}

TEST(ImageSynthesis, WorksInsideAWiderArrayAndLeavesTheRestAlone) {
    // A 4 x 4 region at the top-left of a 6-wide array, one level of recursion.
    std::vector<double> a(6 * 5, -1.0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) a[y * 6 + x] = 0;
    a[0] = 400;  // the low-pass value of the 1 x 1 band
    haarSynthesis(a, 6, 4, 4, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_NEAR(a[y * 6 + x], (x < 4 && y < 4) ? 100.0 : -1.0, 1e-9) << x << "," << y;
}

// Random well-formed files: zero runs, both signs, equal neighbours, zero and
// fractional scales, several levels, both depths and narrow value widths.
std::vector<uint8_t> randomFile(std::mt19937& rng) {
    PackedFixture f;
    auto pick = [&rng](int n) { return int(rng() % unsigned(n)); };
    f.levels = uint8_t(pick(4));
    int unit = 2 << f.levels;
    f.width = uint16_t(unit * (1 + pick(4)));
    f.height = uint16_t(unit * (1 + pick(4)));
    f.bitsPerPixel = pick(2) ? 24 : 8;
    const double scales[] = {1, 0.5, 0.25, 0.1, 2, 0, 1.0 / 3};
    for (int c = 0; c < (f.bitsPerPixel == 24 ? 3 : 1); ++c) {
        int bits = 1 + pick(8);
        f.valueBits[c] = uint8_t(bits);
        for (int i = 0; i < f.levels + 2; ++i) f.tables[c].push_back(scales[pick(7)]);
        const int total = f.width * f.height;
        for (int k = 0; k < total; ++k) {
            int kind = pick(10);
            int maxRun = (4 << bits) - 1;
            if (kind < 2 && k + 1 < total) {
                int run = pick(std::min(maxRun, total - 1 - k) + 1);
                f.symbols[c].insert(f.symbols[c].end(), {1, run >> bits});
                f.values[c].push_back(run & ((1 << bits) - 1));
                k += run;
            } else if (kind < 5) {
                f.symbols[c].push_back(0);
            } else {
                f.symbols[c].push_back(kind < 8 ? 2 : 3);
                // Few distinct magnitudes make equal neighbours common.
                f.values[c].push_back(pick(3) * ((1 << bits) - 1) / 2);
            }
        }
    }
    return f.bytes();
}

TEST(ImageDecode, AgreesWithLiteralDecoderOnRandomFiles) {
    std::mt19937 rng(12345);
    for (int n = 0; n < 300; ++n) {
        auto file = randomFile(rng);
        ImageHeader h;
        std::vector<uint8_t> pixels;
        std::string error;
        ASSERT_TRUE(imageDecode(file, h, pixels, true, error)) << "file " << n << ": " << error;
        ASSERT_EQ(pixels, reference::decode(file)) << "file " << n;
    }
}

}  // namespace
