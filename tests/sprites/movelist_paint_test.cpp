// Painting into move lists: the picture modes and placement with clipping,
// circles, strokes and the spectrum styles.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "core/clock.h"
#include "sprite_fixture.h"
#include "timeline/movelist_effects.h"
#include "timeline/movelist_internal.h"

using namespace sprtest;

namespace {
MoveList filledList(int32_t w, int32_t h, uint32_t fill) {
    MoveList m;
    createMoveList(m, w, h, 0, 0, 0);
    m.frontImage.assign(size_t(w) * h, fill);
    return m;
}

void setPicture(MoveList& m, int32_t w, int32_t h, std::vector<uint32_t> px, PictureMode mode) {
    m.picture = std::move(px);
    m.pictureWidth = w;
    m.pictureHeight = h;
    m.pictureMode = int32_t(mode);
}

// Speed that puts the picture's horizontal swing at sin(phi / 2) = s for t = 1.
float speedForSwing(double s) { return float(2 * std::asin(s) / std::numbers::pi); }
}  // namespace

TEST(PaintPicture, ModesCombineSourceAndDestination) {
    const uint32_t dst = 0x80402010u;
    struct Case {
        PictureMode mode;
        uint32_t source, expected;
    } cases[] = {
        {PictureMode::Solid, 0x00000000u, 0x00000000u},
        {PictureMode::Solid, 0x00123456u, 0x00123456u},
        {PictureMode::Chroma, 0x00000000u, dst},
        {PictureMode::Chroma, 0x00123456u, 0x00123456u},
        {PictureMode::Trans, 0x00000000u, dst},
        // ((s & FEFEFEFF) + (d & FEFEFEFF)) >> 1
        {PictureMode::Trans, 0x00ff00ffu, 0x409f1087u},
        {PictureMode::Add, 0x00f0f0f0u, 0x80ffffffu},
        {PictureMode::Add, 0x01010101u, 0x81412111u},
    };
    for (const Case& c : cases) {
        MoveList m = filledList(4, 4, dst);
        setPicture(m, 2, 2, std::vector<uint32_t>(4, c.source), c.mode);
        paintPicture(m, 0, 99, 0, 0.0f, nullptr);
        EXPECT_EQ(m.frontImage[0], c.expected) << int(c.mode) << " " << std::hex << c.source;
        EXPECT_EQ(m.frontImage[5], c.expected);
        EXPECT_EQ(m.frontImage[2], dst);  // outside the picture
    }
}

TEST(PaintPicture, PositionSwingsAndIsClippedOnEverySide) {
    // A 6 x 4 picture of distinct values over a 4 x 4 list; at t = 1 with this speed
    // the corner sits at (nearest(6 x -1/3 x 0.5), nearest(4 x sin(0.8 phi) x 0.5)) = (-1, -1).
    std::vector<uint32_t> pic(24);
    for (size_t i = 0; i < pic.size(); ++i) pic[i] = uint32_t(i + 1);
    MoveList m = filledList(4, 4, 0xff000000u);
    setPicture(m, 6, 4, pic, PictureMode::Solid);
    const float speed = speedForSwing(-1.0 / 3.0);
    const double phi = std::numbers::pi * speed;
    ASSERT_EQ(std::lround(4 * std::sin(phi * 0.8) * 0.5), -1);
    paintPicture(m, 1, 99, 0, speed, nullptr);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t expected = y < 3 ? pic[size_t(y + 1) * 6 + (x + 1)] : 0xff000000u;
            EXPECT_EQ(m.frontImage[size_t(y) * 4 + x], expected) << x << "," << y;
        }
    // At t = 0 the picture's corner is the list's corner.
    MoveList still = filledList(4, 4, 0xff000000u);
    setPicture(still, 6, 4, pic, PictureMode::Solid);
    paintPicture(still, 0, 99, 0, speed, nullptr);
    EXPECT_EQ(still.frontImage[0], 1u);
    EXPECT_EQ(still.frontImage[15], pic[3 * 6 + 3]);
}

TEST(PaintPicture, CirclesAreJitteredRingsOfTheWaveColour) {
    MoveList m = filledList(64, 64, 0xff000000u);
    resetRandomGenerators();
    paintPicture(m, 0, 0, 1, 0.0f, nullptr);  // amount 1: one circle; phi = 0
    // Colour (255, 128, 255); radius 32 + 64 / 16 = 36 around (32, 32 + 8).
    // A pixel hit k times holds the colour mixed in k times.
    std::set<uint32_t> mixes;
    for (uint32_t p = 0xff000000u, k = 0; k < 8; ++k) mixes.insert(p = mixHalf(0x00ff80ffu, p));
    int painted = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint32_t p = m.frontImage[size_t(y) * 64 + x];
            if (p == 0xff000000u) continue;
            ++painted;
            double d = std::hypot(x - 32, y - 40);
            EXPECT_NEAR(d, 36, 6.0) << x << "," << y;
            EXPECT_TRUE(mixes.count(p)) << std::hex << p;
        }
    EXPECT_GT(painted, 40);
    // A larger amount paints more circles, deterministically from the generator start.
    MoveList a = filledList(64, 64, 0xff000000u), b = a;
    resetRandomGenerators();
    paintPicture(a, 17, 0, 4, 0.01f, nullptr);
    resetRandomGenerators();
    paintPicture(b, 17, 0, 4, 0.01f, nullptr);
    EXPECT_EQ(a.frontImage, b.frontImage);
}

TEST(PaintPicture, StrokesSetDotsInTheirColoursAndNeedKeys) {
    MoveList m = filledList(64, 64, 0xff000000u);
    paintPicture(m, 5, 1, 2, 0.0f, nullptr);
    // phi = 0 everywhere: every stroke has colour (255, 128, 255) and alpha 0.
    int painted = 0;
    for (uint32_t p : m.frontImage) {
        if (p == 0xff000000u) continue;
        ++painted;
        EXPECT_EQ(p, 0x00ff80ffu);
    }
    EXPECT_GT(painted, 30);
    // Amounts 0 and 1 build curves without keys: nothing to stroke.
    MoveList empty = filledList(64, 64, 0xff000000u);
    paintPicture(empty, 5, 1, 1, 0.3f, nullptr);
    paintPicture(empty, 5, 1, 0, 0.3f, nullptr);
    for (uint32_t p : empty.frontImage) ASSERT_EQ(p, 0xff000000u);
}

TEST(PaintPicture, SpectrumDotsUseAtMost512ColumnsAcrossTheWidth) {
    static const float silence[SpectrumBandsCount] = {};
    auto paint = [](int32_t amount) {
        MoveList m = filledList(256, 64, 0xff000000u);
        paintPicture(m, 0, 10, amount, 0.0f, silence);
        return m.frontImage;
    };
    const auto at600 = paint(600);
    EXPECT_EQ(at600, paint(512));
    EXPECT_NE(at600, paint(511));
    // Silence puts the dots at rows H/4, H/6, H/7, H/9 and H/10 of every column.
    std::set<int> rows;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 256; ++x)
            if (at600[size_t(y) * 256 + x] != 0xff000000u) rows.insert(y);
    EXPECT_EQ(rows, (std::set<int>{16, 10, 9, 7, 6}));
    for (int x = 0; x < 256; ++x) EXPECT_NE(at600[16 * 256 + x], 0xff000000u) << x;
    // Intensity 47 at silence: (cos 0 + 3) x 47 / 4 = 47 and (sin 0 + 3) x 47 / 4 = 35.25.
    MoveList one = filledList(8, 8, 0u);
    paintPicture(one, 0, 10, 1, 0.0f, silence);  // one column: band 0 at x = 0, no division by zero
    EXPECT_EQ(one.frontImage[2 * 8], mixHalf(47u | 35u << 8 | 47u << 16, 0u));
    EXPECT_EQ(one.frontImage[2 * 8 + 1], 0u);
}

TEST(PaintPicture, SpectrumRingsFollowTheBands) {
    float bands[SpectrumBandsCount] = {};
    MoveList quiet = filledList(64, 64, 0xff000000u), loud = quiet;
    resetRandomGenerators();
    paintPicture(quiet, 0, 11, 4, 0.0f, bands);
    for (float& b : bands) b = 0.2f;
    resetRandomGenerators();
    paintPicture(loud, 0, 11, 4, 0.0f, bands);
    auto count = [](const MoveList& m) {
        int n = 0;
        for (uint32_t p : m.frontImage) n += p != 0xff000000u;
        return n;
    };
    // Silence: radius 64/32 = 2 rings; louder bands draw larger, brighter rings.
    EXPECT_GT(count(quiet), 10);
    EXPECT_GT(count(loud), count(quiet) * 2);
}
