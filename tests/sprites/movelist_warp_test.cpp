// The feedback warp and the additive mode: exact fixed-point results, and the same
// bytes from the portable and the SIMD kernels.
#include <gtest/gtest.h>

#include <random>

#include "sprite_fixture.h"
#include "timeline/movelist_effects.h"
#include "timeline/movelist_internal.h"

using namespace sprtest;

namespace {
// The bilinear formula one byte at a time.
uint32_t referenceSample(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
    // Blends vertically first, top pair p00/p01 against bottom pair p10/p11 by fy, then
    // horizontally by fx. Each stage weights by 255 but divides by 256, so equal inputs still lose
    // a little: byte 255 with fractions 0 gives 255 x 255 >> 8 = 254, then 254 x 255 >> 8 = 253.
    uint32_t out = 0;
    // Four byte lanes, alpha included, each computed on its own so no carry crosses lanes.
    for (int s = 0; s < 32; s += 8) {
        uint32_t a = ((p00 >> s & 255) * (255 - fy) + (p10 >> s & 255) * fy) >> 8;
        uint32_t b = ((p01 >> s & 255) * (255 - fy) + (p11 >> s & 255) * fy) >> 8;
        out |= ((a * (255 - fx) + b * fx) >> 8) << s;
    }
    return out;
}

// Each entry points at its own pixel in 1/128-pixel units, row before column; r x 128 must fit in
// int16_t.
std::vector<MoveEntry> identityTable(uint32_t w, uint32_t h) {
    std::vector<MoveEntry> t(size_t(w) * h);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) t[r * w + c] = {int16_t(r * 128), int16_t(c * 128)};
    return t;
}

// What the two 255/256 stages of the bilinear formula do to one byte when both fractions are 0, as
// for an identity table.
uint8_t darkened(uint8_t b) { return uint8_t(((b * 255) >> 8) * 255 >> 8); }
}  // namespace

TEST(Warp, BilinearSampleMatchesTheBytewiseFormula) {
    // Fixed seeds here and below keep any failure reproducible.
    std::mt19937 rng(7u);
    for (int i = 0; i < 20000; ++i) {
        uint32_t p[4] = {uint32_t(rng()), uint32_t(rng()), uint32_t(rng()), uint32_t(rng())};
        // All-ones pixels give the largest products per lane, where a kernel that let a lane
        // overflow would differ.
        if (i < 256) p[0] = p[1] = p[2] = p[3] = 0xffffffffu;  // the largest sums
        uint32_t fx = rng() & 255, fy = rng() & 255;
        ASSERT_EQ(bilinearSample(p[0], p[1], p[2], p[3], fx, fy), referenceSample(p[0], p[1], p[2], p[3], fx, fy));
    }
}

TEST(Warp, IdentityTableOnlyDarkensByTwoStagesOf255Over256) {
    MoveList m;
    createMoveList(m, 6, 5, 0, 0, 0);
    m.moveTable = identityTable(6, 5);
    m.frontImage.assign(30, 0xc8ff4001u);
    const uint32_t* backBuffer = m.backImage.data();
    warpPicture(m, m.moveTable, 0);
    // The warp writes into the back image and swaps the two, so the front image now owns the old
    // back buffer.
    EXPECT_EQ(m.frontImage.data(), backBuffer);  // the pictures swapped
    const uint32_t once = uint32_t(darkened(0x01)) | uint32_t(darkened(0x40)) << 8 |
                          uint32_t(darkened(0xff)) << 16 | uint32_t(darkened(0xc8)) << 24;
    for (uint32_t p : m.frontImage) ASSERT_EQ(p, once);
    EXPECT_EQ(once, 0xc6fd3e00u);
    // Weight 32767 takes a coordinate v > 0 to v - 1/128: each pixel leans 1/255 towards
    // the pixel above and to the left.
    for (size_t i = 0; i < 30; ++i) m.frontImage[i] = uint32_t(i * 0x01020304u + 0x40ff1000u);
    const std::vector<uint32_t> before = m.frontImage;
    warpPicture(m, m.moveTable, 0);
    auto at = [&](uint32_t r, uint32_t c) { return before[r * 6 + c]; };
    for (uint32_t r = 0; r < 5; ++r)
        for (uint32_t c = 0; c < 6; ++c) {
            // Row 1: 128 x 32767 >> 15 = 127, doubled to 254 in 1/256 units, so r0 = 0 with
            // fraction 254. Row 4: 1022, so r0 = 3 and r0 + 1 is still row 4, inside the picture.
            uint32_t row = (r * 128 * 32767 >> 15) * 2, col = (c * 128 * 32767 >> 15) * 2;
            uint32_t r0 = row >> 8, c0 = col >> 8;
            ASSERT_EQ(m.frontImage[r * 6 + c],
                      referenceSample(at(r0, c0), at(r0, c0 + 1), at(r0 + 1, c0), at(r0 + 1, c0 + 1), col & 255,
                                      row & 255))
                << r << "," << c;
        }
}

// Every entry of the active table points at (0, 0) and every entry of the other at row 2, column
// 3. The factor moves the coordinate towards the other table in steps of 1/32768, before it is
// doubled to 1/256 units.
TEST(Warp, FactorMixesTheTwoTablesInFixedPoint) {
    MoveList m;
    createMoveList(m, 8, 8, 0, 0, 0);
    for (size_t i = 0; i < 64; ++i) m.frontImage[i] = uint32_t(i * 3) | uint32_t(255 - i) << 8 | uint32_t(i * i % 251) << 16;
    m.moveTable.assign(64, MoveEntry{0, 0});
    std::vector<MoveEntry> other(64, MoveEntry{256, 384});
    auto px = [&](int r, int c) { return m.frontImage[size_t(r) * 8 + c]; };
    struct Case {
        int32_t factor;
        uint32_t row, col;  // pixel coordinate and fraction after the mix, in 1/256
    } cases[] = {
        {0, 0, 0},
        {32767, 510, 766},   // 256 x 32767 >> 15 = 255, doubled; 384 -> 383 -> 766
        {16384, 256, 384},   // 256 x 16384 >> 15 = 128 -> 256
        {-5, 0, 0},          // clamped to 0
        {40000, 510, 766},   // clamped to 32767
    };
    for (const Case& c : cases) {
        MoveList w = m;
        warpPicture(w, other, c.factor);
        // The integer part picks the top-left pixel of the 2 x 2 block, and the low byte gives the
        // fraction. Case 16384: row 256 gives pixel 1 with fraction 0; column 384 gives pixel 1
        // with fraction 128.
        uint32_t r = c.row >> 8, col = c.col >> 8;
        uint32_t expected = referenceSample(px(r, col), px(r, col + 1), px(r + 1, col), px(r + 1, col + 1), c.col & 255,
                                            c.row & 255);
        EXPECT_EQ(w.frontImage[0], expected) << c.factor;
    }
    // A table of another size is not used at all.
    MoveList w = m;
    // Ten entries for a 64-pixel list: the picture is left exactly as it was.
    warpPicture(w, std::vector<MoveEntry>(10), 100);
    EXPECT_EQ(w.frontImage, m.frontImage);
}

TEST(Warp, PortableAndSimdKernelsGiveTheSameBytes) {
    std::mt19937 rng(11u);
    // Size 7 gives 49 pixels, which no vector width divides, so the kernels' tails are compared as
    // well.
    for (uint32_t size : {2u, 7u, 64u, 256u}) {
        const size_t n = size_t(size) * size;
        std::vector<uint32_t> front(n), a(n), b(n);
        for (auto& p : front) p = rng();
        MoveList m;
        createMoveList(m, int32_t(size), int32_t(size), 0, 0, 0);
        // Two full passes each complete and swap, so the active and the next table hold two
        // different rebuilt sets.
        rebuildMoveTable(m, int32_t(n), 1.3f, 0.7f, true);
        rebuildMoveTable(m, int32_t(n), 0.4f, 0.9f, false);
        // Rebuilt tables, and arbitrary ones that reach the edges and beyond.
        std::vector<MoveEntry> wild(n);
        // Entries range up to size x 128 + 199, past the last row and column, so the kernels must
        // also agree at and beyond the edges.
        for (auto& e : wild) e = {int16_t(rng() % (size * 128 + 200)), int16_t(rng() % (size * 128 + 200))};
        // From no mixing through the smallest step and an odd value to half and the largest
        // factor.
        for (int32_t f : {0, 1, 12345, 16384, 32767}) {
            for (const auto* other : {&m.nextMoveTable, &wild}) {
                warpPixelsPortable(front.data(), a.data(), m.moveTable.data(), other->data(), n, size, size, f);
                warpPixelsSse2(front.data(), b.data(), m.moveTable.data(), other->data(), n, size, size, f);
                ASSERT_EQ(a, b) << "SSE2 " << size << " " << f;
                // AVX2 is only checked on a CPU that has it.
                if (warpAvx2Available()) {
                    warpPixelsAvx2(front.data(), b.data(), m.moveTable.data(), other->data(), n, size, size, f);
                    ASSERT_EQ(a, b) << "AVX2 " << size << " " << f;
                }
                warpPixelsSimd(front.data(), b.data(), m.moveTable.data(), other->data(), n, size, size, f);
                ASSERT_EQ(a, b) << size << " " << f;
            }
        }
    }
}

TEST(Warp, AdditiveKernelsSaturateEachByteAlike) {
    std::mt19937 rng(3u);
    // 1031 is odd, so the SIMD loop cannot cover it in whole vectors and its remainder runs too.
    std::vector<uint32_t> src(1031), d1(1031);
    for (auto& p : src) p = rng();
    for (auto& p : d1) p = rng();
    std::vector<uint32_t> d2 = d1, before = d1;
    addPixelsPortable(d1.data(), src.data(), src.size());
    addPixelsSimd(d2.data(), src.data(), src.size());
    ASSERT_EQ(d1, d2);
    // Every lane, alpha included, is the byte sum clamped at 255.
    for (size_t i = 0; i < src.size(); ++i)
        for (int s = 0; s < 32; s += 8)
            ASSERT_EQ(d1[i] >> s & 255, std::min(255u, (src[i] >> s & 255) + (before[i] >> s & 255)));
}
