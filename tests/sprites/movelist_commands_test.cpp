// The MOVELIST commands on the real renderer: the warp factor, the choice of the
// second table, uploads into the material's texture, and a full frame through a sprite.
#include <gtest/gtest.h>

#include "sprite_fixture.h"
#include "timeline/movelist_effects.h"

using namespace sprtest;

namespace {
MoveList patternedList(const std::string& name, int32_t w, int32_t h, int32_t texture) {
    MoveList m;
    m.name = name;
    createMoveList(m, w, h, 0, 0, 0);
    initialMoveTables(m);
    for (size_t i = 0; i < m.frontImage.size(); ++i)
        m.frontImage[i] = 0xff000000u | uint32_t(i * 37 % 256) | uint32_t(i * 11 % 256) << 8 | uint32_t(i % 7 * 30) << 16;
    m.texture = texture;
    return m;
}

Effect render(const std::string& name, const std::string& name2, float speed) {
    return effect("MOVELIST", "RENDER", {txt("NAME", name), txt("NAME2", name2), num("SPEED", speed)});
}
}  // namespace

TEST(MoveListRender, WarpFactorFollowsASineAndTiesGoToEven) {
    EXPECT_EQ(moveListWarpFactor(0, 0.0f), 16384);    // 16383.5 rounds to the even neighbour
    EXPECT_EQ(moveListWarpFactor(123, 0.0f), 16384);
    EXPECT_EQ(moveListWarpFactor(1, 0.5f), 32767);    // sin = 1
    EXPECT_EQ(moveListWarpFactor(3, 0.5f), 0);        // sin = -1
}

class MoveListCommands : public GlScene {};

TEST_F(MoveListCommands, RenderWarpsWithTheChosenTableAndUploads) {
    int32_t tex = makeTexture(32, 16, std::vector<uint32_t>(32 * 16, 0));
    MoveListTable.push_back(patternedList("FXA", 32, 16, tex));
    MoveListTable.push_back(patternedList("OTHER", 32, 16, 0));
    rebuildMoveTable(MoveListTable[1], 32 * 16, 3.0f, 0.8f, true);
    const MoveList start = MoveListTable[0];

    // NAME2 equal to NAME: the list's own next table, SPEED 0 mixing evenly.
    MoveList expected = start;
    warpPicture(expected, expected.nextMoveTable, 16384);
    run({render("FXA", "FXA", 0)});
    EXPECT_EQ(MoveListTable[0].frontImage, expected.frontImage);
    EXPECT_EQ(readTexture(tex, 32, 16), expected.frontImage);

    // NAME2 naming another list: that list's active table.
    MoveListTable[0] = start;
    expected = start;
    warpPicture(expected, MoveListTable[1].moveTable, 16384);
    run({render("FX", "OTHER", 0)});
    EXPECT_EQ(MoveListTable[0].frontImage, expected.frontImage);

    // NAME2 naming nothing (or only part of a name): uploaded unwarped.
    MoveListTable[0] = start;
    run({render("FXA", "OTH", 0)});
    EXPECT_EQ(MoveListTable[0].frontImage, start.frontImage);
    EXPECT_EQ(readTexture(tex, 32, 16), start.frontImage);
}

TEST_F(MoveListCommands, OtherSizesMissingMaterialsAndSmallTexturesAreSafe) {
    int32_t small = makeTexture(8, 4, std::vector<uint32_t>(32, 0));
    MoveListTable.push_back(patternedList("FX", 16, 16, 0));
    MoveListTable.push_back(patternedList("SMALLER", 8, 8, 0));
    MoveListTable.push_back(patternedList("CLIPPED", 16, 16, small));
    const MoveList fx = MoveListTable[0];
    // A table of another size has no entry for every pixel: no warp, no crash.
    run({render("FX", "SMALLER", 0.1f)});
    EXPECT_EQ(MoveListTable[0].frontImage, fx.frontImage);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // A texture smaller than the picture takes its top-left part.
    run({render("CLIPPED", "NONE", 0)});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    std::vector<uint32_t> got = readTexture(small, 8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(got[size_t(y) * 8 + x], MoveListTable[2].frontImage[size_t(y) * 16 + x]);
}

TEST_F(MoveListCommands, AFrameOfRefreshPaintRenderShowsThroughASprite) {
    int32_t tex = makeTexture(64, 64, std::vector<uint32_t>(64 * 64, 0));
    MaterialList.push_back({"FXMAT", false, tex});
    MoveList m;
    m.name = "FX";
    createMoveList(m, 64, 64, 0, 0, 0);
    initialMoveTables(m);
    m.texture = tex;
    m.picture.assign(64 * 64, 0x000000ffu);  // solid red, covering the list at t = 0
    m.pictureWidth = m.pictureHeight = 64;
    MoveListTable.push_back(m);
    Sprite& s = addSprite("SHOW", 1.3333f, 1.0f, 0, 0);
    s.texture = tex;
    s.textureEnv = GL_REPLACE;
    run({effect("MOVELIST", "REFRESH", {txt("NAME", "FX"), num("AMOUNT", 0.5f), num("ROT", 1), num("SCALING", 1)}),
         effect("MOVELIST", "RENDER2PIC", {txt("NAME", "FX"), num("AMOUNT", 0), num("SPEED", 0), num("STYLE", 99)}),
         render("FX", "FX", 0),
         effect("SPRITE", "RENDER", {txt("NAME", "SHOW"), num("STYLE", 0)})},
        0);
    EXPECT_EQ(MoveListTable[0].rebuildPosition, 64 * 32);
    // The red picture, warped once, fills the frame darkened by about (255/256)^2.
    RGB centre = pixel(W / 2, H / 2);
    EXPECT_GE(centre[0], 250);
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 0);
}
