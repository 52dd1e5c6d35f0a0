// Sprite drawing checked by pixels: position in the 4:3 frame, rotation, flips that
// still face the viewer, saved state, mirrored tiles, fans and exploded grids.
#include <gtest/gtest.h>

#include "sprite_fixture.h"
#include "timeline/sprite_effects.h"

using namespace sprtest;

namespace {
Effect animate(float x, float y, float dx, float dy, float rot = 0) {
    return effect("SPRITE", "ANIMATE",
                  {txt("NAME", "S"), num("X", x), num("Y", y), num("DX", dx), num("DY", dy), num("ROT", rot)});
}
Effect renderStyle(int style, int patterns = 0) {
    return effect("SPRITE", "RENDER", {txt("NAME", "S"), num("STYLE", float(style)), num("PATTERNS", float(patterns))});
}
Effect flips(bool x, bool y) {
    return effect("SPRITE", "STATE", {txt("NAME", "S"), num("FLIPX", x), num("FLIPY", y)});
}

// Quadrant colours of a sprite spanning pixels [x0, x1) x [y0, y1): top-left, top-right,
// bottom-left, bottom-right, sampled at the quadrant centres.
std::array<RGB, 4> quadrants(int x0, int y0, int x1, int y1) {
    int qx = (x1 - x0) / 4, qy = (y1 - y0) / 4;
    return {pixel(x0 + qx, y1 - qy), pixel(x1 - qx, y1 - qy), pixel(x0 + qx, y0 + qy), pixel(x1 - qx, y0 + qy)};
}
using Quad = std::array<RGB, 4>;
}  // namespace

class SpriteDraw : public GlScene {
protected:
    void SetUp() override {
        GlScene::SetUp();
        int32_t tex = quadrantTexture("QUADS");
        Sprite& s = addSprite("S", 0.5f, 0.5f, 0, 0);
        s.texture = tex;
    }
};

TEST_F(SpriteDraw, AnimatePlacesRotatesAndScalesInTheFrame) {
    // Centre (0.5 x 1.3333, 0.5), half a frame high: pixels 200..440 x 120..360; image top up.
    run({animate(0.5f, 0.5f, 0.5f, 0.5f), renderStyle(0)});
    EXPECT_EQ(quadrants(200, 120, 440, 360), (Quad{Red, Green, Blue, White}));
    EXPECT_EQ(pixel(190, 240), Black);
    EXPECT_EQ(pixel(450, 240), Black);
    EXPECT_EQ(pixel(320, 370), Black);
    // A quarter turn counter-clockwise.
    resetGl();
    run({animate(0.5f, 0.5f, 0.5f, 0.5f, 0.25f), renderStyle(0)});
    EXPECT_EQ(quadrants(200, 120, 440, 360), (Quad{Green, White, Red, Blue}));
    // 1.3333 x 1 covers the frame.
    resetGl();
    run({animate(0.5f, 0.5f, 1.3333f, 1.0f), renderStyle(0)});
    EXPECT_EQ(pixel(1, 1), Blue);
    EXPECT_EQ(pixel(W - 2, H - 2), Green);
    EXPECT_EQ(pixel(1, H - 2), Red);
}

TEST_F(SpriteDraw, TheFrameIsFourByThreeWhateverTheWindow) {
    ensureGlWindow(800, 400);
    glClear(GL_COLOR_BUFFER_BIT);
    // The left half of the frame fills the left half of the window.
    run({animate(0.25f, 0.5f, 0.66665f, 1.0f), renderStyle(0)});
    EXPECT_EQ(pixel(5, 5), Blue);
    EXPECT_EQ(pixel(395, 395), Green);
    EXPECT_EQ(pixel(405, 200), Black);
    EXPECT_EQ(pixel(795, 200), Black);
    ensureGlWindow(W, H);
}

TEST_F(SpriteDraw, FlipsMirrorAndStillFaceTheViewer) {
    struct Case {
        bool x, y;
        Quad expected;
    } cases[] = {
        {true, false, {Green, Red, White, Blue}},
        {false, true, {Blue, White, Red, Green}},
        {true, true, {White, Blue, Green, Red}},
    };
    for (const Case& c : cases) {
        resetGl();
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        run({flips(c.x, c.y), animate(0.5f, 0.5f, 0.5f, 0.5f), renderStyle(0)});
        EXPECT_EQ(quadrants(200, 120, 440, 360), c.expected) << c.x << c.y;
        GLint front = 0;
        glGetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(front, GL_CCW);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    }
    glDisable(GL_CULL_FACE);
}

TEST_F(SpriteDraw, DrawingRestoresTheStateItChangedAndUsesTheCurrentAlpha) {
    Sprite& s = SpriteList[0];
    s.positionTrack.keys[0].value = {0.66665f, 0.5f, 0};
    glEnable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glColor4f(0.5f, 0.25f, 1.0f, 0.75f);
    drawSpriteQuad(s, 0, false);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.25f);
    EXPECT_FLOAT_EQ(colour[3], 0.75f);
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 1.0f);
    // White corners modulated by the white texel, blended at alpha 0.75 over black.
    RGB p = pixel(380, 180);
    EXPECT_NEAR(p[0], 191, 2);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(SpriteDraw, TilesMirrorTheirNeighbours) {
    // Style 2 tiles quads; style 3 tiles the grid, here mapped plainly onto the texture.
    for (int style : {2, 3}) {
        resetGl();
        SpriteList.clear();
        Sprite& s = addSprite("S", 1, 1, style == 3 ? 3 : 0, style == 3 ? 3 : 0);
        s.texture = MaterialList[0].texture;
        run({animate(0.5f, 0.5f, 1.3333f, 1.0f), effect("SPRITE", "EXTENDED", {txt("NAME", "S"), num("STYLE", 0)}),
             renderStyle(style, 3)});
        // Tile (column i, row j from the bottom): columns alternate flipX, rows flipY.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                int x0 = i * W / 3, x1 = (i + 1) * W / 3, y0 = j * H / 3, y1 = (j + 1) * H / 3;
                bool fx = i == 1, fy = j == 1;
                Quad expected = !fx && !fy  ? Quad{Red, Green, Blue, White}
                                : fx && !fy ? Quad{Green, Red, White, Blue}
                                : !fx && fy ? Quad{Blue, White, Red, Green}
                                            : Quad{White, Blue, Green, Red};
                EXPECT_EQ(quadrants(x0, y0, x1, y1), expected) << style << ": " << i << "," << j;
            }
        // The sprite's own record is back as it was.
        const Sprite& after = SpriteList[0];
        EXPECT_FLOAT_EQ(after.width, 1.3333f);
        EXPECT_FALSE(after.flipX || after.flipY);
        EXPECT_FLOAT_EQ(after.positionTrack.keys[0].value.x, 0.5f * 1.3333f);
    }
    // One pattern draws the sprite once.
    resetGl();
    run({animate(0.5f, 0.5f, 0.5f, 0.5f), renderStyle(2, 1)});
    EXPECT_EQ(quadrants(200, 120, 440, 360), (Quad{Red, Green, Blue, White}));
}

TEST_F(SpriteDraw, FansUseTwelveRimPointsPerPatternAndCoverTheRectangle) {
    Sprite& s = SpriteList[0];
    s.positionTrack.keys[0].value = {0.66665f, 0.5f, 0};
    for (auto [patterns, triangles] : {std::pair{1, 24}, {2, 48}, {0, 24}}) {
        // Fan 0 has N + 1 rim points (N triangles), each corner fan N/4 + 1: 2N triangles in all.
        std::vector<GLfloat> buffer(100000);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_2D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        drawSpriteFans(s, 5, false, patterns, 0.1f, 0.1f);
        GLint n = glRenderMode(GL_RENDER);
        int polygons = 0;
        for (GLint i = 0; i < n;) {
            GLint token = GLint(buffer[size_t(i)]);
            ASSERT_EQ(token, GL_POLYGON_TOKEN);
            GLint count = GLint(buffer[size_t(i) + 1]);
            EXPECT_EQ(count, 3);
            ++polygons;
            i += 2 + 2 * count;
        }
        EXPECT_EQ(polygons, triangles) << patterns;
    }
    drawSpriteFans(s, 5, false, 1, 0.0f, 0.0f);
    for (int x = 205; x < 440; x += 20)
        for (int y = 125; y < 360; y += 20) EXPECT_NE(pixel(x, y), Black) << x << "," << y;
    EXPECT_EQ(pixel(190, 240), Black);
}

TEST_F(SpriteDraw, GridMatchesTheQuadAndExplodedCellsMove) {
    SpriteList.clear();
    Sprite& s = addSprite("S", 0.5f, 0.25f, 3, 3);
    s.texture = MaterialList[0].texture;
    auto extended = effect("SPRITE", "EXTENDED", {txt("NAME", "S"), num("STYLE", 0)});
    // Pixels 200..440 x 300..420 before the explosion.
    run({animate(0.5f, 0.75f, 0.5f, 0.25f), extended, renderStyle(1)});
    EXPECT_EQ(quadrants(200, 300, 440, 420), (Quad{Red, Green, Blue, White}));
    // Without a push every cell falls: gravity 1 with no damping moves each cell one
    // sprite height in two frames.
    auto fall = effect("SPRITE", "EXPLODE",
                       {txt("NAME", "S"), num("STRENGTH", 0), num("X", 0.5f), num("Y", 0.5f), num("GY", 1),
                        num("XYDAMP", 0), num("ROTDAMP", 0)});
    resetGl();
    glEnable(GL_CULL_FACE);
    run({fall, renderStyle(1)}, 2, 0);
    EXPECT_TRUE(SpriteList[0].exploded);
    EXPECT_EQ(quadrants(200, 180, 440, 300), (Quad{Red, Green, Blue, White}));
    EXPECT_EQ(pixel(320, 360), Black);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    glDisable(GL_CULL_FACE);
    // Grids of one row or one column draw nothing useful but never fail.
    resetGl();
    Sprite& line = addSprite("SLINE", 0.5f, 0.5f, 1, 4);
    drawSpriteGrid(line, 0, false);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
