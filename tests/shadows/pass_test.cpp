// The shadow pass on the real renderer, read back from the picture and the stencil
// buffer: darkening factors with one round or one per light, open meshes, casters
// outside the view, COPY grids, and a frame buffer without stencil bits.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "render/object_transform.h"
#include "shadow_fixture.h"

namespace shadowtest {
namespace {

constexpr float Strength = 0.5f;
// Lights in front of a box at the origin, the second higher: their shadows on the wall
// overlap around z = -1.6 and each has a stretch of its own.
const Vec3 LightA{-1.5f, -2.0f, 0.0f}, LightB{-1.5f, -2.0f, 1.2f};
const Vec3 InBoth{3.75f, 5.0f, -1.6f}, OnlyA{3.75f, 5.0f, 1.0f}, OnlyB{3.75f, 5.0f, -4.0f}, Lit{-6.0f, 5.0f, 6.0f};

Scene twoLightScene(bool addShadow) {
    Scene scene = shadowScene(Strength);
    scene.addShadow = addShadow;
    scene.objects.push_back(boxCaster("BOX", {0, 0, 0}, 0.5f));
    scene.lights = {light("A", LightA), light("B", LightB)};
    return scene;
}

TEST_F(Shadows, EachLightDarkensOnceAndAddedShadowsMultiply) {
    // White 255 under alpha a: 255 (1 - a) once, 255 (1 - a)^2 twice.
    const int once = int(std::lround(255 * (1 - Strength))),
              twice = int(std::lround(255 * (1 - Strength) * (1 - Strength)));
    struct Case {
        bool addShadow;
        int both, onlyA, onlyB;
    };
    for (const Case c : {Case{true, twice, once, once}, Case{false, once, once, once}}) {
        SCOPED_TRACE(c.addShadow ? "ADDSHADOW" : "one round");
        prepare();
        Scene scene = twoLightScene(c.addShadow);
        renderScene(scene, 0, 0);
        EXPECT_NEAR(wallAt(InBoth), c.both, 2);
        EXPECT_NEAR(wallAt(OnlyA), c.onlyA, 2);
        EXPECT_NEAR(wallAt(OnlyB), c.onlyB, 2);
        EXPECT_EQ(wallAt(Lit), 255);
        EXPECT_EQ(scene.objects[1].lastFrame.lightShadows[0], true);
        EXPECT_EQ(scene.objects[1].lastFrame.lightShadows[1], true);
        // The pass leaves the stencil buffer as it found it.
        const std::vector<uint8_t> s = stencil();
        EXPECT_EQ(std::count(s.begin(), s.end(), 0), W * H);
    }
}

TEST_F(Shadows, StrengthIsTheAlphaOfTheDarkening) {
    for (float strength : {0.0f, 0.25f, 1.0f}) {
        prepare();
        Scene scene = twoLightScene(false);
        scene.lights.resize(1);
        scene.shadowStrength = strength;
        renderScene(scene, 0, 0);
        EXPECT_NEAR(wallAt(OnlyA), 255 * (1 - strength), 2) << strength;
    }
}

// The stencil count of one round, after the scene was drawn without shadows.
std::vector<uint8_t> countedStencil(Scene& scene) {
    scene.shadow = false;
    renderScene(scene, 0, 0);
    countShadowVolumes(scene, scene.lastFrame.view, -1);
    return Shadows::stencil();
}

// Does the segment a..b pass through the box lo..hi (which may be flat)?
bool segmentMeetsBox(Vec3 a, Vec3 b, Vec3 lo, Vec3 hi) {
    double t0 = 0, t1 = 1;
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, plo[3] = {lo.x, lo.y, lo.z},
                phi[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        const double d = double(pb[i]) - pa[i];
        if (d == 0) {
            if (pa[i] < plo[i] || pa[i] > phi[i]) return false;
            continue;
        }
        double ta = (plo[i] - pa[i]) / d, tb = (phi[i] - pa[i]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Where the view ray through the centre of window pixel (x, y) meets the wall, and
// whether it passes the caster's box on the way.
struct PixelRay {
    Vec3 onWall;
    bool blocked;
};
PixelRay pixelRay(double x, double y, Vec3 lo, Vec3 hi) {
    GLdouble mv[16], pr[16], n[3], f[3];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluUnProject(x, y, 0.0, mv, pr, vp, &n[0], &n[1], &n[2]);
    gluUnProject(x, y, 1.0, mv, pr, vp, &f[0], &f[1], &f[2]);
    const double t = (5.0 - n[1]) / (f[1] - n[1]);
    const Vec3 wallPoint{float(n[0] + t * (f[0] - n[0])), 5.0f, float(n[2] + t * (f[2] - n[2]))};
    return {wallPoint, segmentMeetsBox({float(n[0]), float(n[1]), float(n[2])}, wallPoint, lo, hi)};
}

TEST_F(Shadows, VolumesCountOneInsideTheShadowAndZeroElsewhere) {
    // Each pixel of the wall is judged by a ray from it to the light: 1 where the caster
    // is in the way, 0 elsewhere. Pixels on a shadow's border, and those where the
    // caster hides the wall (it may shade itself there), are not judged.
    const Vec3 l{-1.5f, -2.0f, 0.5f};
    struct Case {
        const char* what;
        Object caster;
        Vec3 lo, hi;
    };
    const Case cases[] = {
        // Open meshes: their four open edges close the volume whichever way they face.
        {"square facing the light", squareCaster(0.0f, 0.5f, true), {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {"square facing away", squareCaster(0.0f, 0.5f, false), {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {"closed box", boxCaster("BOX", {0.3f, 0, -0.2f}, 0.5f), {-0.2f, -0.5f, -0.7f}, {0.8f, 0.5f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        Scene scene = shadowScene(Strength);
        scene.objects.push_back(c.caster);
        scene.lights = {light("L", l)};
        const std::vector<uint8_t> s = countedStencil(scene);
        int shadowed = 0, lit = 0;
        for (int y = 1; y < H - 1; ++y)
            for (int x = 1; x < W - 1; ++x) {
                int inShadow = 0, blocked = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const PixelRay r = pixelRay(x + dx + 0.5, y + dy + 0.5, c.lo, c.hi);
                        blocked += r.blocked;
                        inShadow += segmentMeetsBox(r.onWall, l, c.lo, c.hi);
                    }
                if (blocked > 0 || (inShadow > 0 && inShadow < 9)) continue;
                const int want = inShadow == 9 ? 1 : 0;
                EXPECT_EQ(s[size_t(y * W + x)], want) << x << ", " << y;
                (want ? shadowed : lit) += 1;
            }
        // The shadow covers a few hundred pixels; most of the frame is lit.
        EXPECT_GT(shadowed, 200);
        EXPECT_GT(lit, W * H / 2);
    }
}

// The stencil count of one caster added to a drawn wall-only scene, with its masks
// made as the object renderer makes them.
std::vector<uint8_t> casterStencil(Object caster) {
    Shadows::prepare();
    Scene scene = shadowScene(Strength);
    scene.shadow = false;
    scene.lights = {light("L", {-1.5f, -2.0f, 0.5f})};
    renderScene(scene, 0, 0);
    scene.objects.push_back(std::move(caster));
    Object& o = scene.objects.back();
    o.lastFrame.visible = true;
    o.lastFrame.lightShadows.fill(true);
    const FrameView& view = scene.lastFrame.view;
    updateFaceLightMasks(o, o.asset.vertices, localLightPositions(scene, view, 1, 0, Vec3{}), 1);
    countShadowVolumes(scene, view, -1);
    return Shadows::stencil();
}

TEST_F(Shadows, SoftBodyCastersAreInSceneSpaceAlready) {
    // A soft body's vertices are where the simulation put them: its own transform (a
    // move of 3 along x here) applies neither to its volume nor to its lights.
    const std::vector<uint8_t> reference = casterStencil(squareCaster(0.0f, 0.5f, true));
    ASSERT_NE(std::count(reference.begin(), reference.end(), 1), 0);
    Object moved = squareCaster(0.0f, 0.5f, true);
    trackInit(moved.asset.positionTrack, 1);
    trackAddKey(moved.asset.positionTrack, 0, 0.5f, 3, 0, 0);
    trackDeriveTangents(moved.asset.positionTrack);
    Object soft = moved;
    soft.effects.flex.on = true;
    EXPECT_EQ(casterStencil(soft), reference);
    // The same move on a plain caster carries its shadow along.
    EXPECT_NE(casterStencil(moved), reference);
}

TEST_F(Shadows, CasterOutsideTheViewThrowsItsShadowIntoIt) {
    // The light is off screen to the left. A box off screen on the same side throws its
    // shadow across the wall; one off screen on the other side throws it further out.
    const Vec3 l{-12.0f, -2.0f, 0.0f};
    struct Case {
        float x;      // box centre
        bool needed;  // kept for its shadow
        Vec3 probe;   // a wall point its shadow would darken
        int expected;
    };
    for (const Case c : {Case{-7.0f, true, {5.5f, 5.0f, 0.0f}, int(std::lround(255 * (1 - Strength)))},
                         Case{7.0f, false, {5.5f, 5.0f, 0.0f}, 255}}) {
        SCOPED_TRACE(c.x);
        prepare();
        Scene scene = shadowScene(Strength);
        scene.objects.push_back(boxCaster("BOX", {c.x, 0, 0}, 0.5f));
        scene.lights = {light("L", l)};
        renderScene(scene, 0, 0);
        ASSERT_TRUE(scene.lastFrame.drawn);
        EXPECT_FALSE(scene.lastFrame.view.lights[0].onScreen);
        EXPECT_EQ(scene.objects[1].lastFrame.visible, c.needed);
        EXPECT_EQ(scene.objects[1].lastFrame.lightShadows[0], c.needed);
        EXPECT_NEAR(wallAt(c.probe), c.expected, 2);
    }
}

TEST_F(Shadows, CopiesThrowNoShadow) {
    // Copies at x = -3, 0, +3. The light above and right of the box looks at its +x
    // side, and at the -x side of the last copy drawn: the box's shadow must still
    // come out whole, and none comes from the copy at +3.
    Scene scene = shadowScene(Strength);
    Object b = boxCaster("BOX", {0, 0, 0}, 0.5f);
    b.effects.copies.count = {1, 0, 0};
    b.effects.copies.spacing = {3, 0, 0};
    scene.objects.push_back(b);
    scene.lights = {light("L", {2.0f, -2.0f, 1.5f})};
    renderScene(scene, 0, 0);
    for (float dx : {-0.6f, 0.0f, 0.6f})
        for (float dz : {-0.6f, 0.0f, 0.6f})
            EXPECT_NEAR(wallAt({-5.0f + dx, 5, -3.75f + dz}), 255 * (1 - Strength), 2) << dx << ", " << dz;
    EXPECT_EQ(wallAt({5.5f, 5, -3.75f}), 255);  // where the copy's would fall
    const std::vector<uint8_t> s = stencil();
    EXPECT_EQ(std::count(s.begin(), s.end(), 0), W * H);
}

TEST_F(Shadows, CasterAroundTheEyeThrowsNothing) {
    // A box from behind the eye to just before the near plane spans the screen centre
    // both ways: the viewer may stand in its volume, which has no caps to count.
    Scene scene = shadowScene(Strength);
    Object b = boxCaster("AROUND", {0, -10.0f, 0}, 3.0f);
    for (Vec3& v : b.asset.vertices) v.y = v.y < -10.0f ? -10.5f : -9.95f;
    finishMesh(b);
    scene.objects.push_back(b);
    scene.lights = {light("L", {-1.0f, -8.0f, 1.0f})};
    renderScene(scene, 0, 0);
    EXPECT_FALSE(scene.objects[1].lastFrame.lightShadows[0]);
    for (Vec3 p : {Vec3{0, 5, 0}, Vec3{-4, 5, 4}, Vec3{4, 5, -4}}) EXPECT_EQ(wallAt(p), 255);
}

TEST_F(Shadows, CastersWithoutAnEdgeListThrowNoShadow) {
    Scene scene = twoLightScene(false);
    scene.objects[1].derived.edges.clear();
    scene.objects[1].derived.edgeCount = 0;
    renderScene(scene, 0, 0);
    EXPECT_EQ(wallAt(OnlyA), 255);
    EXPECT_EQ(wallAt(InBoth), 255);
}

// A frame buffer of colour and depth only: the stencil test would pass everywhere and
// darken the whole picture, so the pass draws nothing.
TEST_F(Shadows, WithoutStencilBitsThePictureIsUntouched) {
#define GLTOLV_FBO_CALL(type, name) const auto name = reinterpret_cast<type>(glutGetProcAddress(#name))
    GLTOLV_FBO_CALL(PFNGLGENFRAMEBUFFERSEXTPROC, glGenFramebuffersEXT);
    GLTOLV_FBO_CALL(PFNGLGENRENDERBUFFERSEXTPROC, glGenRenderbuffersEXT);
    GLTOLV_FBO_CALL(PFNGLBINDFRAMEBUFFEREXTPROC, glBindFramebufferEXT);
    GLTOLV_FBO_CALL(PFNGLBINDRENDERBUFFEREXTPROC, glBindRenderbufferEXT);
    GLTOLV_FBO_CALL(PFNGLRENDERBUFFERSTORAGEEXTPROC, glRenderbufferStorageEXT);
    GLTOLV_FBO_CALL(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, glFramebufferRenderbufferEXT);
    GLTOLV_FBO_CALL(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, glCheckFramebufferStatusEXT);
    GLTOLV_FBO_CALL(PFNGLDELETERENDERBUFFERSEXTPROC, glDeleteRenderbuffersEXT);
    GLTOLV_FBO_CALL(PFNGLDELETEFRAMEBUFFERSEXTPROC, glDeleteFramebuffersEXT);
#undef GLTOLV_FBO_CALL
    if (!glGenFramebuffersEXT || !glCheckFramebufferStatusEXT) GTEST_SKIP() << "no frame buffer objects";
    GLuint fbo = 0, colour = 0, depth = 0;
    glGenFramebuffersEXT(1, &fbo);
    glGenRenderbuffersEXT(1, &colour);
    glGenRenderbuffersEXT(1, &depth);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, W, H);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, colour);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, W, H);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depth);
    ASSERT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    GLint bits = -1;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    ASSERT_EQ(bits, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);

    std::vector<uint8_t> pictures[2];
    for (bool shadow : {false, true}) {
        prepare();
        Scene scene = twoLightScene(true);
        scene.shadow = shadow;
        renderScene(scene, 0, 0);
        pictures[shadow].resize(size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pictures[shadow].data());
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glReadBuffer(GL_BACK);
    glDeleteRenderbuffersEXT(1, &colour);
    glDeleteRenderbuffersEXT(1, &depth);
    glDeleteFramebuffersEXT(1, &fbo);
    EXPECT_EQ(pictures[0], pictures[1]);
    // The frame holds the wall and the box, not a blank.
    EXPECT_NE(std::count(pictures[0].begin(), pictures[0].end(), 255), 0);
}

}  // namespace
}  // namespace shadowtest
