// Refraction: the rectangle copied from the screen, the texels it leaves in the
// refraction texture, the screen-projected coordinates, nothing without DOT3, and
// the copy cut to a texture smaller than the window.
#include <climits>

#include "bump_fixture.h"
#include "core/rounding.h"
#include "render/refraction.h"

namespace bumptest {
namespace {

// Every corner starts at the same point, so a case can build a degenerate box and move only the
// corners it needs; with all eight equal, the projected box has no width or height until the
// border widens it.
std::array<Vec3, 8> allCorners(Vec3 v) {
    std::array<Vec3, 8> c;
    c.fill(v);
    return c;
}

TEST(Refraction, CopyRectangleFromTheProjectedBox) {
    std::array<bool, 8> all;
    all.fill(true);
    struct Case {
        const char* what;
        std::array<Vec3, 8> corners;
        std::array<bool, 8> projected;
        int32_t border;
        ScreenRect want;
    };
    // Corner 0 and corners 6 and 7 make the box span x 10 to 20 and y 30 to 40. The other five
    // corners sit inside at (15, 35), and every depth is 0.5, between the depth planes 0 and 1.
    std::array<Vec3, 8> box = allCorners({15, 35, 0.5f});
    box[0] = {10, 30, 0.5f};
    box[6] = box[7] = {20, 40, 0.5f};
    std::array<Vec3, 8> oneBehind = box;
    oneBehind[7] = {90, 90, 1.5f};  // beyond the far plane: ignored
    std::array<Vec3, 8> oneFailed = box;
    std::array<bool, 8> sevenProjected = all;
    // Corner 7 moves far outside but is flagged as not projected, so the unchanged result 10, 30,
    // 20, 40 shows that the flag alone drops it.
    oneFailed[7] = {90, 90, 0.5f};
    sevenProjected[7] = false;
    std::array<Vec3, 8> halves = box;
    halves[0] = {10.5f, 29.5f, 0.5f};  // rounds to 10 and 30 (halves to even)
    std::array<Vec3, 8> onPlanes = allCorners({50, 50, 0.0f});
    onPlanes[7] = {60, 60, 1.0f};
    // The window is 64 by 48, and each border widens both axes. With border 25: 10 − 25 clips to
    // 0, 30 − 25 = 5, 20 + 25 = 45, and 40 + 25 = 65 clips to 48. A box wholly past the limit, at
    // (70, 60) widened by 3, clips to 64, 48, 64, 48, an empty rectangle rather than a failure.
    // For the box left of the window, −10 ± 3 clips to 0 and 0 while y keeps 17 to 23, so the
    // width is zero.
    const Case cases[] = {
        {"box widened by the border", box, all, 2, {8, 28, 22, 42}},
        {"no border", box, all, 0, {10, 30, 20, 40}},
        {"corner past the far plane", oneBehind, all, 0, {10, 30, 20, 40}},
        {"corner that failed to project", oneFailed, sevenProjected, 0, {10, 30, 20, 40}},
        {"halves round to even", halves, all, 0, {10, 30, 20, 40}},
        {"clipped at the window's origin", box, all, 25, {0, 5, 45, 48}},
        {"clipped at the limit", box, all, 70, {0, 0, 64, 48}},
        {"corners on the depth planes do not count", onPlanes, all, 100, {0, 0, 0, 0}},
        {"no corner in view copies nothing, whatever the border", allCorners({5, 5, -0.5f}), all, 100, {0, 0, 0, 0}},
        {"wholly past the limit copies nothing", allCorners({70, 60, 0.5f}), all, 3, {64, 48, 64, 48}},
        {"wholly left of the window copies nothing", allCorners({-10, 20, 0.5f}), all, 3, {0, 17, 0, 23}},
    };
    for (const Case& c : cases) {
        // Both border arguments get the same value, and the limits are the 64 by 48 window, which
        // gives the clipped numbers in the table.
        const ScreenRect r = refractionRect(c.corners, c.projected, c.border, c.border, 64, 48);
        EXPECT_EQ(r.x0, c.want.x0) << c.what;
        EXPECT_EQ(r.y0, c.want.y0) << c.what;
        EXPECT_EQ(r.x1, c.want.x1) << c.what;
        EXPECT_EQ(r.y1, c.want.y1) << c.what;
    }
}

// The table has each side rounded up to a power of two: 640 by 480 becomes 1024 by 512, 200 by 100
// becomes 256 by 128, and exact powers stay. Both sides are capped by the maximum, so 3000 by 2000
// gives 2048 by 2048. A windowed frame gets the maximum on both sides.
TEST(Refraction, TextureSizeTheCoordinatesAssumeWhenTheTextureCannotTell) {
    struct Case {
        int32_t w, h;
        bool windowed;
        int32_t max;
        std::array<int32_t, 2> want;
    } cases[] = {
        {640, 480, false, 2048, {1024, 512}},
        {200, 100, false, 2048, {256, 128}},
        {256, 128, false, 2048, {256, 128}},
        {3000, 2000, false, 2048, {2048, 2048}},
        {640, 480, false, 512, {512, 512}},
        {640, 480, true, 2048, {2048, 2048}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refractionTextureSize(c.w, c.h, c.windowed, c.max), c.want)
            << c.w << " x " << c.h << (c.windowed ? " windowed" : " full screen");
}

class RefractionGl : public BumpTest {
protected:
    // Its alpha of 4 differs from the 255 that every pattern pixel carries, so a copied texel can
    // never be mistaken for an untouched one.
    static constexpr Rgba Mark{1, 2, 3, 4};
    // A frame buffer where every pixel tells its place.
    static void patternScreen() {
        // Red holds x, green holds y and blue holds x XOR y, each cut to a byte, so a texel's
        // colour names the pixel it was read from.
        std::vector<uint8_t> px;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) px.insert(px.end(), {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255});
        // Identity matrices make raster position (−1, −1) the window's lower left corner, so the
        // image fills the window from its origin. The pushes keep the test's own matrices for the
        // pops below.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glRasterPos2f(-1, -1);
        // Drawn pixels are textured and depth-tested like any fragment.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        glDrawPixels(W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        // Both states are switched back on once the pixels are drawn.
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        // Popping the projection last and then selecting model-view leaves model-view as the
        // current mode, the matrix that the push and translate in project act on.
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    // The object is taken by value and defaults to a fresh quad, so the caller gets a refracting
    // copy with the given texture and border offset.
    static Object refracting(GLuint texture, float offset, Object o = quad()) {
        o.effects.refract.on = true;
        o.effects.refract.texture = texture;
        o.effects.refract.offset = offset;
        return o;
    }
    // computeRefraction with the object 4 units ahead.
    static void refractAhead(Object& o) { computeRefraction(o, o.asset.vertices, ahead(4), frameViewFromGl(Scene{}, 0, 0)); }
    // The push, the −4 translation along z and the pop bracket the matrix reads. gluProject then
    // gives window x and y in pixels, and depth in 0 to 1, for a vertex placed 4 units down the
    // negative z axis, and the model-view matrix is left as it was.
    static Vec3 project(const Vec3& v) {
        glPushMatrix();
        glTranslatef(0, 0, -4);
        GLdouble m[16], p[16], x, y, z;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        glGetDoublev(GL_PROJECTION_MATRIX, p);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(v.x, v.y, v.z, m, p, vp, &x, &y, &z);
        glPopMatrix();
        return {float(x), float(y), float(z)};
    }
    // The window rectangle of the object's box, widened by the border.
    static ScreenRect expectedRect(const Object& o, int32_t limitW, int32_t limitH) {
        // Starting from an inverted, widest range lets the first corner set all four bounds.
        ScreenRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (const Vec3& c : o.asset.boundingCorners) {
            const Vec3 w = project(c);
            r.x0 = std::min(r.x0, nearest(w.x));
            r.y0 = std::min(r.y0, nearest(w.y));
            r.x1 = std::max(r.x1, nearest(w.x));
            r.y1 = std::max(r.y1, nearest(w.y));
        }
        // The border is the refraction offset times the window size on each axis, rounded to
        // nearest; with the 0.05 used below and a window 640 pixels wide it would be 32 pixels.
        const int32_t bx = nearest(W * o.effects.refract.offset), by = nearest(H * o.effects.refract.offset);
        // Clamping to 0 and to the limit follows the clipping that the table test expects from
        // refractionRect.
        return {std::clamp(r.x0 - bx, 0, limitW), std::clamp(r.y0 - by, 0, limitH), std::clamp(r.x1 + bx, 0, limitW),
                std::clamp(r.y1 + by, 0, limitH)};
    }
    // Each texel inside `rect` holds the screen pixel at its place, every other one the mark.
    static void expectCopied(GLuint texture, const ScreenRect& rect, const std::vector<uint8_t>& fb) {
        int tw = 0, th = 0;
        // textureImage returns RGBA bytes and fills in the texture's width and height.
        const std::vector<uint8_t> tex = textureImage(texture, tw, th);
        int copied = 0;
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                const uint8_t* t = &tex[(size_t(y) * size_t(tw) + size_t(x)) * 4];
                // The rectangle is half-open, x0 ≤ x < x1. The texel at (x, y) is compared with
                // the frame-buffer pixel at the same (x, y), whose row stride is the window width
                // W.
                const bool inside = x >= rect.x0 && x < rect.x1 && y >= rect.y0 && y < rect.y1;
                const uint8_t* want = inside ? &fb[(size_t(y) * W + size_t(x)) * 4] : Mark.data();
                // ASSERT ends this helper at the first mismatch, so a broken copy reports a single
                // texel instead of thousands.
                for (int k = 0; k < 4; ++k) ASSERT_EQ(t[k], want[k]) << "texel " << x << ", " << y;
                copied += inside;
            }
        // The count of inside texels must equal the rectangle's area, so a rectangle that reaches
        // beyond the texture fails here. Taking the max with 0 counts an empty or inverted
        // rectangle as no texels.
        EXPECT_EQ(copied, std::max(0, rect.x1 - rect.x0) * std::max(0, rect.y1 - rect.y0));
    }
};

TEST_F(RefractionGl, TexelsUnderTheCopyAreTheFrameBufferAndCoordinatesAreWindowPositions) {
    patternScreen();
    const std::vector<uint8_t> fb = screen();
    // The texture starts wholly Mark, so every texel outside the copy must still hold it.
    const GLuint texture = makeTexture(256, 128, [](int, int) { return Mark; });
    Object o = refracting(texture, 0.05f);
    refractAhead(o);
    // This is checked before the read-backs, so a failed copy shows as a GL error rather than as
    // wrong texels.
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const ScreenRect rect = expectedRect(o, W, H);
    // A non-empty rectangle keeps the test from passing with nothing copied.
    ASSERT_FALSE(rect.empty());
    EXPECT_GT(rect.x0, 0);  // the quad sits inside the window: the border shows
    expectCopied(texture, rect, fb);

    // The shift is the border offset scaled from window to texture size: 0.05 of the window width,
    // divided by the 256-texel width.
    EXPECT_FLOAT_EQ(o.lastFrame.refractShift[0], W * 0.05f / 256);
    EXPECT_FLOAT_EQ(o.lastFrame.refractShift[1], H * 0.05f / 128);
    // Each texture coordinate is the vertex's window position divided by the texture size, so a
    // vertex at window x 128 gets s = 0.5.
    for (int32_t i = 0; i < o.asset.vertexCount; ++i) {
        const Vec3 w = project(o.asset.vertices[size_t(i)]);
        EXPECT_NEAR(o.asset.texCoords[size_t(i) * 2], w.x / 256, 1e-5) << "vertex " << i;
        EXPECT_NEAR(o.asset.texCoords[size_t(i) * 2 + 1], w.y / 128, 1e-5) << "vertex " << i;
    }
    glDeleteTextures(1, &texture);
}

TEST_F(RefractionGl, WithoutDot3TheTextureKeepsItsContents) {
    // capSets()[1] is the set without DOT3, as the bump-vector test asserts with GlCaps.dot3.
    selectCaps(capSets()[1]);
    patternScreen();
    const GLuint texture = makeTexture(256, 128, [](int, int) { return Mark; });
    Object o = refracting(texture, 0.05f);
    // The coordinates are kept to show that they are left alone as well.
    const std::vector<float> coords = o.asset.texCoords;
    refractAhead(o);
    // An empty rectangle means every texel must still hold Mark.
    expectCopied(texture, ScreenRect{}, screen());
    EXPECT_EQ(o.asset.texCoords, coords);
    glDeleteTextures(1, &texture);
}

// A texture smaller than the window takes the part of the copy that fits it; an
// object wholly past its edge copies nothing, without a GL error either way.
TEST_F(RefractionGl, CopyIsCutToATextureSmallerThanTheWindow) {
    patternScreen();
    const std::vector<uint8_t> fb = screen();
    struct Case {
        const char* what;
        float x0, x1;
    } cases[] = {
        {"straddling the texture's edge", -0.5f, 1.5f},
        {"at the window's right edge, past the texture", 1.6f, 2.6f},
    };
    for (const Case& c : cases) {
        // A new 64 by 64 texture for each case keeps one case's copy out of the next.
        const GLuint texture = makeTexture(64, 64, [](int, int) { return Mark; });
        Object o = refracting(texture, 0.02f, quad(c.x0, -0.5f, c.x1, 0.5f));
        refractAhead(o);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.what;
        // The limit is the texture's 64 by 64, not the window, because only the part that fits the
        // texture can be copied.
        ScreenRect rect = expectedRect(o, 64, 64);
        // An empty rectangle is replaced by the default one, so the check then expects every texel
        // to keep Mark.
        if (rect.empty()) rect = {};
        expectCopied(texture, rect, fb);
        glDeleteTextures(1, &texture);
    }
}

}  // namespace
}  // namespace bumptest
