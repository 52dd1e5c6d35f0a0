// The SPRITE commands' effects on the records: animation, colours, flips, materials,
// persistence, the explosion and the grid warps.
#include <gtest/gtest.h>

#include <cmath>

#include "sprite_fixture.h"
#include "timeline/sprite_effects.h"

using namespace sprtest;

namespace {
// The commands store their values as the first key of a track.
Vec3 key0(const KeyTrack& t) { return t.keys[0].value; }

void expectVec(const Vec3& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}
}  // namespace

class SpriteCommands : public GlScene {};

// NAME selects by substring, so LOGO and BIGLOGO2 are written and OTHER is not.
TEST_F(SpriteCommands, AnimateColourStateAndMaterialWriteMatchingSprites) {
    int32_t tex = quadrantTexture("LOGOMAT");
    addSprite("LOGO", 1, 1, 0, 0);
    addSprite("BIGLOGO2", 1, 1, 0, 0);
    addSprite("OTHER", 1, 1, 0, 0);
    run({effect("SPRITE", "ANIMATE",
                {txt("NAME", "LOGO"), num("X", 0.5f), num("Y", 0.25f), num("DX", 0.3f), num("DY", 0.2f),
                 num("ROT", 0.25f)}),
         effect("SPRITE", "COLOR1",
                {txt("NAME", "LOGO"), num("R1", 0.1f), num("G1", 0.2f), num("B1", 0.3f), num("R2", 0.4f),
                 num("G2", 0.5f), num("B2", 0.6f)}),
         effect("SPRITE", "COLOR2",
                {txt("NAME", "LOGO"), num("R3", 0.7f), num("G3", 0.8f), num("B3", 0.9f), num("R4", 1.0f),
                 num("G4", 0.0f), num("B4", 0.5f)}),
         effect("SPRITE", "STATE", {txt("NAME", "LOGO"), num("FLIPX", 1), num("FLIPY", 0)}),
         effect("SPRITE", "MATERIAL", {txt("NAME", "LOGO"), txt("MATERIALN", "LOGOMAT"), txt("ENV", "REPLACE")})});
    for (int i = 0; i < 2; ++i) {
        const Sprite& s = SpriteList[size_t(i)];
        EXPECT_FLOAT_EQ(s.width, 0.3f);
        EXPECT_FLOAT_EQ(s.height, 0.2f);
        // X is scaled by 1.3333, and ROT 0.25 is stored in z as 90 degrees.
        expectVec(key0(s.positionTrack), 0.5f * 1.3333f, 0.25f, 90.0f);
        expectVec(key0(s.cornerColours[0]), 0.1f, 0.2f, 0.3f);
        expectVec(key0(s.cornerColours[1]), 0.4f, 0.5f, 0.6f);
        expectVec(key0(s.cornerColours[2]), 0.7f, 0.8f, 0.9f);
        expectVec(key0(s.cornerColours[3]), 1.0f, 0.0f, 0.5f);
        EXPECT_TRUE(s.flipX);
        EXPECT_FALSE(s.flipY);
        EXPECT_EQ(s.texture, tex);
        EXPECT_EQ(s.textureEnv, GL_REPLACE);
    }
    const Sprite& other = SpriteList[2];
    EXPECT_FLOAT_EQ(other.width, 1.0f);
    // The untouched sprite keeps 0.5 x 1.3333 = 0.66665 across and 0.5 down.
    expectVec(key0(other.positionTrack), 0.66665f, 0.5f, 0.0f);
    EXPECT_FALSE(other.flipX);

    // Values persist after the track has ended; unknown materials and envs change nothing;
    // an empty NAME selects nothing.
    script.tracks = {track(0, 5, {effect("SPRITE", "MATERIAL",
                                         {txt("NAME", "LOGO"), txt("MATERIALN", "LOGO"), txt("ENV", "DECAL")}),
                                  effect("SPRITE", "STATE", {txt("NAME", ""), num("FLIPX", 0)})})};
    // The first frame lies inside the track from 0 to 5 and the second after it.
    runTimeline(script, FrameInputs{3, 2, W, H, nullptr}, true, 0, 63);
    runTimeline(script, FrameInputs{50, 49, W, H, nullptr}, true, 0, 63);
    // MATERIAL is not matched by substring the way NAME is: "LOGO" is part of "LOGOMAT" yet
    // selects no material, so LOGOMAT's texture stays.
    EXPECT_EQ(SpriteList[0].texture, tex);
    EXPECT_EQ(SpriteList[0].textureEnv, GL_REPLACE);
    EXPECT_TRUE(SpriteList[0].flipX);
    expectVec(key0(SpriteList[0].positionTrack), 0.5f * 1.3333f, 0.25f, 90.0f);
}

TEST_F(SpriteCommands, ExplodeRunsOnlyWhileLocalTimeAdvances) {
    addSprite("GRID", 1, 1, 4, 4);
    auto explode = effect("SPRITE", "EXPLODE",
                          {txt("NAME", "GRID"), num("STRENGTH", 0.01f), num("X", 0.5f), num("Y", 0.5f), num("ROT", 1),
                           num("GX", 0), num("GY", 0.001f), num("XYDAMP", 0.9f), num("ROTDAMP", 0.8f)});
    // The last two arguments are the current and previous times; when they are equal, no step
    // runs.
    run({explode}, 10, 10);  // a repeated frame
    EXPECT_FALSE(SpriteList[0].exploded);
    // Time moving from 10 to 12 seeds the velocities and takes the first step.
    run({explode}, 12, 10);
    EXPECT_TRUE(SpriteList[0].exploded);
    const std::vector<Vec3> offsets = SpriteList[0].gridOffsets;
    // A repeated frame and then one that goes back in time both leave the offsets unchanged.
    run({explode}, 12, 12);
    run({explode}, 11, 12);  // time running backwards
    EXPECT_EQ(SpriteList[0].gridOffsets.size(), offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) EXPECT_TRUE(vec3Equal(SpriteList[0].gridOffsets[i], offsets[i]));
}

TEST(Explode, VelocitiesPushAwayFromThePointThenDampAndFall) {
    SpriteList.clear();
    Sprite& s = addSprite("G", 1, 1, 4, 3);  // cells 3 x 2, fractions c / 2 and r / 1
    resetRandomGenerators();
    // Strength 0.5 around the point (0.5, 0), with 0.2 for the turn and damping 1 on both.
    explodeSprite(s, 1, 0.5f, 0.5f, 0.0f, 0.2f, 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(s.exploded);
    // Cell (0, 1) lies exactly on the point: random components within +-strength x 10000.
    const Vec3 onPoint = s.gridVelocities[1];
    EXPECT_LE(std::fabs(onPoint.x), 5000.0f);
    EXPECT_LE(std::fabs(onPoint.y), 5000.0f);
    EXPECT_GT(std::fabs(onPoint.x) + std::fabs(onPoint.y), 0.0f);
    // Other cells: between 0.5 and 1.5 times (offset x strength / distance^2) per axis.
    struct Cell {
        int r, c;
        double tx, ty;
    } cells[] = {{0, 0, -0.5, 0}, {0, 2, 0.5, 0}, {1, 0, -0.5, 1}, {1, 2, 0.5, 1}, {1, 1, 0, 1}};
    for (const Cell& c : cells) {
        // m is strength / distance squared. For cell (1, 1) the offset (0, 1) gives m = 0.5, so
        // v.x is 0 and v.y lies in (0.25, 0.75].
        double m = 0.5 / (c.tx * c.tx + c.ty * c.ty);
        const Vec3& v = s.gridVelocities[size_t(c.r) * 4 + c.c];
        // The first step moved the offset by the seeded velocity; damping 1 kept it.
        EXPECT_TRUE(vec3Equal(s.gridOffsets[size_t(c.r) * 4 + c.c], v));
        auto expectPushed = [m](float v, double t) {
            if (t == 0) {
                EXPECT_EQ(v, 0.0f);
                return;
            }
            EXPECT_GT(v / (t * m), 0.5 - 1e-4);
            EXPECT_LE(v / (t * m), 1.5 + 1e-4);
        };
        expectPushed(v.x, c.tx);
        expectPushed(v.y, c.ty);
        EXPECT_GT(v.z / (0.2 * m), 0.5 - 1e-4);
        EXPECT_LE(v.z / (0.2 * m), 1.5 + 1e-4);
    }
    // Vertices that start no cell do not move on their own.
    EXPECT_TRUE(vec3Equal(s.gridVelocities[3], Vec3{}));
    // Later steps: offset += velocity, then velocity x damping + gravity; no re-seeding.
    const std::vector<Vec3> v0 = s.gridVelocities, o0 = s.gridOffsets;
    // Strength, point and turn differ here, yet the velocities follow only the earlier values,
    // damping and gravity.
    explodeSprite(s, 2, 99.0f, 0.0f, 0.0f, 9.0f, 0.25f, 0.5f, 0.5f, 0.75f);
    for (size_t i = 0; i < v0.size(); ++i) {
        float vx1 = v0[i].x * 0.75f + 0.25f, vy1 = v0[i].y * 0.75f + 0.5f;
        EXPECT_FLOAT_EQ(s.gridOffsets[i].x, o0[i].x + v0[i].x + vx1);
        EXPECT_FLOAT_EQ(s.gridOffsets[i].y, o0[i].y + v0[i].y + vy1);
        EXPECT_FLOAT_EQ(s.gridVelocities[i].z, v0[i].z * 0.25f);
    }
}

TEST(Explode, GridsOfTwoCellsAndTooSmallGridsStayFinite) {
    SpriteList.clear();
    // Two columns and two rows: one cell, whose fraction divides by zero unless taken as 0.
    Sprite& s = addSprite("G", 1, 1, 2, 2);
    explodeSprite(s, 3, 1.0f, 0.5f, 0.5f, 1.0f, 0, 0, 0.9f, 0.9f);
    for (const Vec3& v : s.gridVelocities) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_NE(s.gridVelocities[0].x, 0.0f);  // pushed left, away from (0.5, 0.5)
    // A single row of vertices makes no cell, so nothing explodes and every offset stays zero.
    Sprite& line = addSprite("L", 1, 1, 5, 1);
    explodeSprite(line, 3, 1.0f, 0.5f, 0.5f, 1.0f, 0, 1, 0.9f, 0.9f);
    EXPECT_FALSE(line.exploded);
    for (const Vec3& o : line.gridOffsets) EXPECT_TRUE(vec3Equal(o, Vec3{}));
}

TEST(GridWarp, WaveWithZerosIsThePlainGridInTheCurrentAlpha) {
    SpriteList.clear();
    Sprite& s = addSprite("G", 1, 1, 5, 3);
    GridWarpView view;
    view.alpha = 0.4f;
    // Style 0 with every amplitude 0: coordinates are c / (columns - 1) and r / (rows - 1),
    // colours are white, and alpha is taken from the view.
    warpSpriteGridWith(s, 77, 0, 0, 0, 0, 0, 0, 0, 1.0f, view);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) {
            size_t v = size_t(r) * 5 + c;
            EXPECT_FLOAT_EQ(s.gridTexCoords[v * 2], c / 4.0f);
            EXPECT_FLOAT_EQ(s.gridTexCoords[v * 2 + 1], r / 2.0f);
            EXPECT_FLOAT_EQ(s.gridColours[v * 4], 1.0f);
            EXPECT_FLOAT_EQ(s.gridColours[v * 4 + 2], 1.0f);
            EXPECT_FLOAT_EQ(s.gridColours[v * 4 + 3], 0.4f);
        }
    // Full plasma at phi = 0, vertex (0, 0): red (cos 0 + cos 0) / 2 = 1, green 0, blue (0 + 1) / 2.
    warpSpriteGridWith(s, 0, 0, 0, 0, 1, 1, 1, 1, 1.0f, view);
    EXPECT_FLOAT_EQ(s.gridColours[0], 1.0f);
    EXPECT_FLOAT_EQ(s.gridColours[1], 0.0f);
    EXPECT_FLOAT_EQ(s.gridColours[2], 0.5f);
    EXPECT_FLOAT_EQ(s.gridColours[3], 0.4f * 0.5f);
}

TEST(GridWarp, ScreenAndRescaleMapTheGrabbedPartOfTheTexture) {
    SpriteList.clear();
    Sprite& s = addSprite("G", 1, 1, 3, 3);
    GridWarpView view;
    view.alpha = 0.5f;
    view.windowWidth = 640;
    view.windowHeight = 480;
    view.grabWidth = 1024;
    view.grabHeight = 512;
    // Style 1 maps the grid onto the grabbed window: 640 / 1024 = 0.625 across and 480 / 512 =
    // 0.9375 down, so the centre vertex sits at 0.3125.
    warpSpriteGridWith(s, 0, 1, 0, 0, 0, 0, 0, 0, 0, view);
    EXPECT_FLOAT_EQ(s.gridTexCoords[(2 * 3 + 2) * 2], 0.625f);
    EXPECT_FLOAT_EQ(s.gridTexCoords[(2 * 3 + 2) * 2 + 1], 0.9375f);
    EXPECT_FLOAT_EQ(s.gridTexCoords[(1 * 3 + 1) * 2], 0.3125f);
    EXPECT_FLOAT_EQ(s.gridColours[3], 0.5f);
    // Rescale compounds with every run and leaves the colours alone.
    s.gridColours[0] = 0.25f;
    // Style 2 multiplies the stored coordinates by the same 0.625 on each run: screen once and
    // rescale twice gives 0.625 cubed.
    warpSpriteGridWith(s, 0, 2, 0, 0, 0, 0, 0, 0, 0, view);
    warpSpriteGridWith(s, 0, 2, 0, 0, 0, 0, 0, 0, 0, view);
    EXPECT_FLOAT_EQ(s.gridTexCoords[(2 * 3 + 2) * 2], 0.625f * 0.625f * 0.625f);
    EXPECT_FLOAT_EQ(s.gridColours[0], 0.25f);
}

// Windowed takes the maximum square. Otherwise the size is rounded up to powers of two (640 x 480
// becomes 1024 x 512), never below 256 x 128 and capped at the maximum.
TEST(GridWarp, GrabSizeFollowsTheDisplayKind) {
    struct Case {
        int32_t w, h;
        bool windowed;
        int32_t max, tw, th;
    } cases[] = {
        {640, 480, true, 2048, 2048, 2048},
        {640, 480, false, 2048, 1024, 512},
        {256, 128, false, 2048, 256, 128},
        {1600, 1200, false, 1024, 1024, 1024},
        {100, 100, false, 2048, 256, 128},
    };
    for (const Case& c : cases) {
        int32_t tw = 0, th = 0;
        grabTextureSize(c.w, c.h, c.windowed, c.max, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST(GridWarp, TwirlTunnelAndSpiralStayFiniteAndAnimate) {
    SpriteList.clear();
    GridWarpView view;
    // Styles 3 to 5, on grids that include one vertex, one column and a single cell.
    for (int style = 3; style <= 5; ++style)
        for (auto [cols, rows] : {std::pair{16, 12}, {1, 1}, {1, 7}, {2, 2}}) {
            Sprite& s = addSprite("G", 1, 1, cols, rows);
            warpSpriteGridWith(s, 10, style, 0.3f, 0.2f, 1, 1, 1, 1, 0.01f, view);
            const std::vector<float> first = s.gridTexCoords;
            for (float f : s.gridTexCoords) ASSERT_TRUE(std::isfinite(f)) << style << " " << cols << "x" << rows;
            for (float f : s.gridColours) ASSERT_TRUE(std::isfinite(f)) << style;
            warpSpriteGridWith(s, 60, style, 0.3f, 0.2f, 1, 1, 1, 1, 0.01f, view);
            // Grids of one or two columns are only required to stay finite, not to change between
            // times 10 and 60.
            if (cols > 2) {
                EXPECT_NE(s.gridTexCoords, first) << style;
            }
        }
    // The tunnel's centre column (dx = 0) repeats the vertex before it, and dims near the centre.
    Sprite& t = addSprite("T", 1, 1, 5, 5);
    // The 5 x 5 grid centres on vertex (2, 2). The first colour channel is the distance over 4
    // inside distance squared 16.
    warpSpriteGridWith(t, 0, 4, 0, 0, 0, 0, 0, 0, 1.0f, view);  // centre (2, 2)
    EXPECT_FLOAT_EQ(t.gridTexCoords[(1 * 5 + 2) * 2], t.gridTexCoords[(1 * 5 + 1) * 2]);
    EXPECT_FLOAT_EQ(t.gridColours[(2 * 5 + 2) * 4], 0.0f);           // distance 0
    EXPECT_FLOAT_EQ(t.gridColours[(2 * 5 + 3) * 4], 0.25f);          // distance 1
    EXPECT_FLOAT_EQ(t.gridColours[(0 * 5 + 0) * 4], std::sqrt(8.0f) / 4);  // distance^2 = 8 < 16
}

TEST(GridWarp, OneColumnOrRowGridsTakeFractionZero) {
    SpriteList.clear();
    Sprite& s = addSprite("G", 1, 1, 1, 4);
    GridWarpView view;
    view.windowWidth = 640;
    view.windowHeight = 480;
    view.grabWidth = view.grabHeight = 1024;
    // The wave style with nonzero amplitudes must stay finite with a single column, before the
    // screen style is checked.
    warpSpriteGridWith(s, 3, 0, 0.1f, 0.1f, 1, 1, 1, 1, 0.5f, view);
    for (float f : s.gridTexCoords) EXPECT_TRUE(std::isfinite(f));
    warpSpriteGridWith(s, 3, 1, 0, 0, 0, 0, 0, 0, 0, view);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(s.gridTexCoords[size_t(r) * 2], 0.0f);
        // With one column every x is 0, and y is r / 3 scaled by 480 / 1024.
        EXPECT_FLOAT_EQ(s.gridTexCoords[size_t(r) * 2 + 1], r / 3.0f * 480.0f / 1024.0f);
    }
}
