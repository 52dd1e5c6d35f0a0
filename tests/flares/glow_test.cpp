// What the glow puts on screen, and the GL state around the drawing.
#include <array>
#include <cmath>
#include <vector>

#include "flares_fixture.h"

using namespace flarestest;

namespace {

struct LitBox {
    int count = 0;
    int x0 = W, y0 = H, x1 = -1, y1 = -1;
    double cx() const { return 0.5 * (x0 + x1 + 1); }
    double cy() const { return 0.5 * (y0 + y1 + 1); }
    int width() const { return x1 - x0 + 1; }
};

LitBox litPixels() {
    const std::vector<uint8_t> px = readBackBuffer(0, 0, W, H);
    LitBox b;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (px[size_t(y * W + x) * 3] > 0) {
                ++b.count;
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
    return b;
}

// Flare intensity 0 with elapsed 0 keeps the streaks at zero size: only the glow shows.
LitBox drawGlowAlone(Scene& scene, int32_t frame) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Flares::perspective(scene);
    drawFlares(scene, frame, 0);
    return litPixels();
}

std::array<double, 2> projected(const Vec3& p) {
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(p.x, p.y, p.z, mv, pr, vp, &wx, &wy, &wz);
    return {wx, wy};
}

TEST_F(Flares, GlowIsCentredOnTheProjectedLight) {
    for (const Vec3 p : {Vec3{0, 0, 0}, Vec3{2, 0, 1}, Vec3{-1.5f, 3, -2}}) {
        SCOPED_TRACE(testing::Message() << p.x << " " << p.y << " " << p.z);
        Scene scene = oneLight(p, 0.0f);
        const uint32_t before = polygonsDrawn;
        const LitBox b = drawGlowAlone(scene, 0);
        EXPECT_EQ(polygonsDrawn, before + 14u);
        ASSERT_GT(b.count, 0);
        const auto w = projected(p);
        EXPECT_NEAR(b.cx(), w[0], 1.0);
        EXPECT_NEAR(b.cy(), w[1], 1.0);
        // White: 0.2 above the light colour, added to black.
        const std::vector<uint8_t> px = readBackBuffer(int(w[0]), int(w[1]), 1, 1);
        EXPECT_EQ(px[0], 255);
    }
}

// The glow grows with the camera distance, so it covers the same pixels near and far;
// the pulse scales it (frame 1 at frequency 0.5: 1 + 0.6 x amplitude).
TEST_F(Flares, GlowKeepsItsScreenSizeAndPulses) {
    Scene near = oneLight({0, 0, 0}, 0.0f, 10.0f);
    Scene far = oneLight({0, 0, 0}, 0.0f, 25.0f);
    const LitBox a = drawGlowAlone(near, 0);
    const LitBox b = drawGlowAlone(far, 0);
    ASSERT_GT(a.width(), 8);
    EXPECT_NEAR(b.width(), a.width(), 1);
    EXPECT_NEAR(double(b.count), double(a.count), 0.15 * a.count);

    Scene pulsing = oneLight({0, 0, 0}, 0.0f, 10.0f);
    pulsing.lights[0].pulseAmplitude = 1.0f;
    pulsing.lights[0].pulseFrequency = 0.5f;
    const LitBox c = drawGlowAlone(pulsing, 1);
    EXPECT_NEAR(double(c.width()), 1.6 * a.width(), 2.0);
}

// Streaks grow with the flare intensity: at frame 100 the first streak is 5.5 times
// the glow size (in world units, like the glow at distance 10), so a full flare
// reaches well past the glow and a half one lies between.
TEST_F(Flares, StreaksScaleWithTheIntensity) {
    Scene dim = oneLight({0, 0, 0}, 0.0f);
    Scene half = oneLight({0, 0, 0}, 0.5f);
    Scene bright = oneLight({0, 0, 0}, 1.0f);
    const LitBox a = drawGlowAlone(dim, 100);
    const LitBox h = drawGlowAlone(half, 100);
    const LitBox b = drawGlowAlone(bright, 100);
    EXPECT_GE(h.width(), a.width());
    EXPECT_GT(b.width(), h.width());
    EXPECT_GT(double(b.width()), 1.5 * a.width());
}

// The billboard is centred on the origin it is drawn at and spans a and b.
TEST_F(Flares, BillboardIsCentredAndCountsTwoPolygons) {
    glClear(GL_COLOR_BUFFER_BIT);
    glPushMatrix();
    glTranslatef(20, 30, 0);
    const uint32_t before = polygonsDrawn;
    drawBillboard({0, 10, 0}, {16, 0, 0});
    glPopMatrix();
    EXPECT_EQ(polygonsDrawn, before + 2u);
    const LitBox b = litPixels();
    EXPECT_EQ(b.x0, 12);
    EXPECT_EQ(b.x1, 27);
    EXPECT_EQ(b.y0, 25);
    EXPECT_EQ(b.y1, 34);
}

struct StateSnapshot {
    GLboolean lighting, blend, cull, texture2d, depthTest, depthMask;
    GLint blendSrc, blendDst, boundTexture, envMode, matrixMode, packAlignment, packSkip;
    std::array<GLfloat, 4> colour;
    std::array<GLfloat, 16> modelview, projection;
    bool operator==(const StateSnapshot&) const = default;
};

StateSnapshot snapshot() {
    StateSnapshot s{};
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.blend = glIsEnabled(GL_BLEND);
    s.cull = glIsEnabled(GL_CULL_FACE);
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &s.boundTexture);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.envMode);
    glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
    glGetIntegerv(GL_PACK_ALIGNMENT, &s.packAlignment);
    glGetIntegerv(GL_PACK_SKIP_PIXELS, &s.packSkip);
    glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection.data());
    return s;
}

// Two opposite starting states: whatever the caller had comes back, not a fixed set.
TEST_F(Flares, StateAfterEqualsStateBefore) {
    GLuint tex[2];
    glGenTextures(2, tex);
    for (GLuint t : tex) {
        glBindTexture(GL_TEXTURE_2D, t);
        const uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        Scene scene = oneLight({0, 0, 0}, 0.5f);
        scene.lights[0].glowTexture = tex[0];
        scene.lights[0].streakTexture = tex[1];
        scene.lights[0].glowTextureEnv = GL_MODULATE;
        scene.lights[0].streakTextureEnv = GL_ADD;
        perspective(scene);
        glTranslatef(0.25f, 0, 0);
        const bool on = variant == 0;
        auto set = [](GLenum cap, bool v) { v ? glEnable(cap) : glDisable(cap); };
        set(GL_LIGHTING, on);
        set(GL_BLEND, !on);
        set(GL_CULL_FACE, on);
        set(GL_TEXTURE_2D, !on);
        glDepthMask(on ? GL_TRUE : GL_FALSE);
        glBlendFunc(on ? GL_ONE : GL_DST_COLOR, GL_ZERO);
        glBindTexture(GL_TEXTURE_2D, on ? 0 : tex[1]);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, on ? GL_REPLACE : GL_DECAL);
        glPixelStorei(GL_PACK_ALIGNMENT, on ? 1 : 8);
        glPixelStorei(GL_PACK_SKIP_PIXELS, on ? 0 : 3);
        glColor4f(0.3f, 0.4f, 0.5f, 0.6f);
        glMatrixMode(on ? GL_MODELVIEW : GL_PROJECTION);
        const StateSnapshot before = snapshot();
        drawFlares(scene, 7, 1);
        const StateSnapshot after = snapshot();
        EXPECT_TRUE(after == before);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glMatrixMode(GL_MODELVIEW);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    }
    glDeleteTextures(2, tex);
}

}  // namespace
