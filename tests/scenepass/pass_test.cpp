// The scene pass as its draw items show it: which objects are drawn in which
// order, with which matrices, fog, blending and lights, and the state it leaves.
#include <algorithm>

#include "pass_fixture.h"

namespace passtest {
namespace {

// One camera on the -y axis, with no lights and no objects. Tests add what they need.
Scene cameraScene() {
    Scene scene;
    scene.cameras = {camera()};
    return scene;
}

// Takes a plain function pointer, so only captureless lambdas can be passed as style.
Object styled(const std::string& name, void (*style)(Object&)) {
    Object o = box(name);
    style(o);
    return o;
}

TEST_F(ScenePass, StylesAreDrawnInPassOrder) {
    Scene scene = cameraScene();
    // Listed order against drawn order: the opaque objects come first in list order, then the
    // blended ones, then the refracting ones. Both dummies are absent, including HIDDENBLEND,
    // which has blending on.
    scene.objects = {
        styled("REFRACT", [](Object& o) { o.effects.refract.on = true; }),
        styled("BLEND", [](Object& o) { o.effects.blend.on = true; }),
        styled("DUMMY", [](Object& o) { o.asset.isDummy = true; }),
        box("PLAIN"),
        styled("HIDDENBLEND", [](Object& o) {
            o.effects.blend.on = true;
            o.asset.isDummy = true;
        }),
        styled("BLEND2", [](Object& o) {
            o.effects.blend.on = true;
            o.effects.refract.on = true;
        }),
        box("PLAIN2"),
    };
    // Every draw call should report the first frame argument, 10.
    renderAndRecord(scene, 10, 9);
    for (const DrawCall& d : drawCalls()) EXPECT_EQ(d.frame, 10) << d.name;
    // Refraction last, so it sees the blended objects in the frame buffer; a blended
    // refracting object belongs to the blended pass and is drawn once.
    EXPECT_EQ(drawnNames(), (std::vector<std::string>{"PLAIN", "PLAIN2", "BLEND", "BLEND2", "REFRACT"}));
}

TEST_F(ScenePass, BlendedObjectsAndFog) {
    struct Case {
        const char* what;
        bool sceneFog;
        bool blended;
        GLenum src, dst;
        bool fogged;
    };
    // The opaque case sets src and dst, but its blending is off, so they are not checked. The
    // cases show that alpha blending keeps fog and additive ONE, ONE drops it, and a scene without
    // fog fogs nothing.
    const Case cases[] = {
        {"opaque in a fogged scene", true, false, GL_SRC_ALPHA, GL_ONE, true},
        {"alpha-blended in a fogged scene", true, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true},
        {"additive in a fogged scene", true, true, GL_ONE, GL_ONE, false},
        {"alpha-blended without fog", false, true, GL_SRC_ALPHA, GL_ONE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture clears the recorder only once per test, so each case clears it again before
        // it renders.
        drawCalls().clear();
        Scene scene = cameraScene();
        scene.fogOn = c.sceneFog;
        Object o = box("O");
        o.effects.blend.on = c.blended;
        o.effects.blend.src = c.src;
        o.effects.blend.dst = c.dst;
        scene.objects = {o};
        renderAndRecord(scene, 1, 0);
        ASSERT_EQ(drawCalls().size(), 1u);
        const DrawCall& d = drawCalls()[0];
        EXPECT_EQ(d.fog, c.fogged);
        EXPECT_EQ(d.blend, c.blended);
        // Blending is checked only for the blended cases. A blended draw must also have depth
        // writes off and culling off.
        if (!c.blended) continue;
        EXPECT_EQ(GLenum(d.blendSrc), c.src);
        EXPECT_EQ(GLenum(d.blendDst), c.dst);
        EXPECT_EQ(d.depthMask, GL_FALSE);
        EXPECT_FALSE(d.cullFace);
    }
}

// Window x of object i's origin as drawn.
float windowX(const DrawCall& d) {
    // Projects the object's origin through the recorded modelview and the fixture's projection and
    // viewport. The same helper also works on a hand-built DrawCall as the expectation.
    GLdouble mv[16], pr[16], x, y, z;
    GLint vp[4];
    for (int i = 0; i < 16; ++i) mv[i] = d.modelview.m[i];
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(gluProject(0, 0, 0, mv, pr, vp, &x, &y, &z), GL_TRUE);
    return float(x);
}

// A count of 1 on x gives 2·1 + 1 = 3 copies. Each step is spacing 1.5 times the bounds width 2,
// which is 3, so the copies sit at 0.5 + (k − 1)·3: −2.5, 0.5 and 3.5.
TEST_F(ScenePass, CopiesSitWhereTheProjectionPutsThem) {
    Scene scene = cameraScene();
    Object o = box("ROW");
    o.asset.boundingCorners = boxCorners({0, 0, 0}, {2, 1, 1});  // 2 wide
    o.effects.copies.count = {1, 0, 0};
    o.effects.copies.spacing = {1.5f, 1, 1};
    keys(o.asset.positionTrack, {{0, {0.5f, 0, 0}}});
    scene.objects = {o};
    renderAndRecord(scene, 0, 0);
    ASSERT_EQ(drawCalls().size(), 3u);
    const Matrix4 cam = cameraMatrix(scene, 0);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        DrawCall want;
        want.modelview = multiply(cam, translation({0.5f + float(k - 1) * 1.5f * 2.0f, 0, 0}));
        EXPECT_NEAR(windowX(drawCalls()[size_t(k)]), windowX(want), 0.01f);
    }
    // The camera looks along +y with z up, so larger x must land further right in the window, in
    // list order.
    EXPECT_LT(windowX(drawCalls()[0]), windowX(drawCalls()[1]));
    EXPECT_LT(windowX(drawCalls()[1]), windowX(drawCalls()[2]));
}

// Copies per axis are 2n + 1, and the total is the product, so the 3 × 5 grid makes 15. The case
// table gives the expected texture diagonal directly, for example 2/3 on x for a row of three at
// textureScale 2.
TEST_F(ScenePass, CopyCountsAndTheTextureMatrix) {
    struct Case {
        const char* what;
        std::array<float, 3> count;
        float textureScale;
        size_t copies;
        Vec3 scale;        // the texture matrix's diagonal for every copy
        Vec3 firstOffset;  // its translation at the first copy, in texture units
    };
    // This is the copy count for an axis whose count is held at MaxCopyCount.
    const float big = float(MaxCopyCount * 2 + 1);
    const Case cases[] = {
        {"no COPY", {0, 0, 0}, 0, 1, {1, 1, 1}, {0, 0, 0}},
        {"a row of three tiles the texture", {1, 0, 0}, 2, 3, {2.0f / 3, 2, 2}, {0, 1, 0}},
        {"a 3 x 5 grid", {1, 2, 0}, 1, 15, {1.0f / 3, 1.0f / 5, 1}, {0, 5, 0}},
        {"-0.5 leaves that axis unscaled", {-0.5f, 0, 0}, 2, 1, {1, 2, 2}, {-0.5f, 1, 0}},
        {"negative counts hide the object", {-1, 0, 0}, 2, 0, {}, {}},
        {"huge counts are held to the cap", {1e30f, 0, 0}, 1, size_t(big), {1 / big, 1, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawCalls().clear();
        Scene scene = cameraScene();
        Object o = box("GRID");
        o.effects.copies.count = c.count;
        o.effects.copies.spacing = {1, 1, 1};
        o.effects.copies.textureScale = c.textureScale;
        scene.objects = {o};
        renderAndRecord(scene, 0, 0);
        // A count of −1 gives 2·(−1) + 1 = −1 copies, so nothing is drawn at all.
        ASSERT_EQ(drawCalls().size(), c.copies);
        // Whatever the copies did, the pass leaves the texture matrix at identity.
        expectMatrixNear(currentMatrix(GL_TEXTURE_MATRIX), Matrix4{});
        if (c.copies == 0) continue;
        for (const DrawCall& d : drawCalls()) {
            EXPECT_NEAR(d.texture.m[0], c.scale.x, 1e-5f);
            EXPECT_NEAR(d.texture.m[5], c.scale.y, 1e-5f);
            EXPECT_NEAR(d.texture.m[10], c.scale.z, 1e-5f);
        }
        const Matrix4& t = drawCalls()[0].texture;
        // The offset is stated in texture units and multiplied by the diagonal. For the row of
        // three the expected translation is (0·2/3, 1·2, 0·2) = (0, 2, 0).
        expectVecNear({t.m[12], t.m[13], t.m[14]},
                      {c.firstOffset.x * c.scale.x, c.firstOffset.y * c.scale.y, c.firstOffset.z * c.scale.z});
    }
}

TEST_F(ScenePass, PulsingLightsAreClamped) {
    struct Case {
        std::array<float, 3> colour;
        float amplitude, frequency, phase;
        int32_t frame;
        std::array<float, 4> diffuse;
    };
    // The pulse adds amplitude × sin to each channel and then clamps to 0..1. At sin = 1, (0.8,
    // 0.5, 0.1) becomes (1.3, 1.0, 0.6), which is held to (1, 1, 0.6). At sin = −1 it becomes
    // (0.3, 0, −0.4), which is held to (0.3, 0, 0). Alpha stays 1.
    const Case cases[] = {
        {{0.8f, 0.5f, 0.1f}, 0.5f, 0.5f, 0, 1, {1, 1, 0.6f, 1}},     // sin = 1
        {{0.8f, 0.5f, 0.1f}, 0.5f, 0.5f, 0, 3, {0.3f, 0, 0, 1}},     // sin = -1
        {{0.8f, 0.5f, 0.1f}, 0.5f, 0.5f, 1, 0, {1, 1, 0.6f, 1}},     // the phase counts as frames
        {{0.4f, 0.4f, 0.4f}, 0, 0, 0, 7, {0.4f, 0.4f, 0.4f, 1}},      // no pulse
        {{2.0f, -1.0f, 0.5f}, 0, 0, 0, 0, {1, 0, 0.5f, 1}},            // the base colour alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        Scene scene = cameraScene();
        scene.lights.resize(1);
        Light& l = scene.lights[0];
        l.colour = c.colour;
        l.pulseAmplitude = c.amplitude;
        l.pulseFrequency = c.frequency;
        l.pulsePhase = c.phase;
        // The case's frame is passed as both frame arguments.
        renderAndRecord(scene, c.frame, c.frame);
        GLfloat d[4];
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, d);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(d[i], c.diffuse[size_t(i)], 1e-5f) << "channel " << i;
        EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
        // With a single scene light, only GL_LIGHT0 may be enabled.
        EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    }
}

TEST_F(ScenePass, LightsArePlacedUnderTheCamera) {
    Scene scene = cameraScene();
    scene.lights.resize(3);
    scene.lights[0].position = {0, 0, 0};  // no keys: stays here
    // The keys are x = 1 at frame 0 and x = 3 at frame 10, so at frame 5 the light is at x = 2.
    keys(scene.lights[1].positionTrack, {{0, {1, 0, 0}}, {10, {3, 0, 0}}});
    scene.lights[2].position = {0, -20, 0};  // behind the camera
    Object o = box("TOON");
    o.effects.toon.on = true;
    scene.objects = {o};
    renderAndRecord(scene, 5, 4);
    const Matrix4 cam = cameraMatrix(scene, 5);
    // The pass stores what it computed for the frame in scene.lastFrame. The checks below read it
    // from there.
    ASSERT_TRUE(scene.lastFrame.drawn);
    const FrameView& view = scene.lastFrame.view;
    EXPECT_EQ(view.frame, 5);
    EXPECT_EQ(view.lightCount, 3);
    expectMatrixNear(view.view, cam);
    // The scene's own lights are left as they were; the view holds where they are.
    expectVecNear(scene.lights[1].position, {0, 0, 0});
    expectVecNear(view.lights[1].position, {2, 0, 0});
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        GLfloat p[4];
        glGetLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, p);
        // GL stores GL_POSITION after applying the modelview in force at glLight time. Matching
        // cam applied to the light's world position shows that the lights were set while the
        // camera matrix was loaded.
        expectVecNear({p[0], p[1], p[2]}, apply(cam, view.lights[i].position), 1e-3f);
    }
    EXPECT_TRUE(view.lights[0].onScreen);
    // The light at the origin, which is the camera's target, projects to screen centre (0, 0). Its
    // depth is not checked.
    expectVecNear(view.lights[0].screenPosition, {0, 0, view.lights[0].screenPosition.z});
    EXPECT_GT(view.lights[1].screenPosition.x, 0.0f);
    // This light at y = −20 lies behind the camera at y = −10, so it is not on screen.
    EXPECT_FALSE(view.lights[2].onScreen);
    // The object renderer gets the lights where they are this frame.
    ASSERT_EQ(drawCalls().size(), 1u);
    // The object has no tracks and sits at the origin, so the light table it receives is in scene
    // space: light 1 at x = 2.
    expectVecNear(drawCalls()[0].lights[1], {2, 0, 0});
}

TEST_F(ScenePass, SoftBodiesAreDrawnInSceneSpace) {
    Scene scene = cameraScene();
    scene.lights.resize(1);
    scene.lights[0].position = {1, 2, 3};
    Object o = box("FLEX");
    o.effects.flex.on = true;
    o.effects.castsShadow = true;
    // The position key at x = 5 is ignored for soft bodies. Only the copy offsets, which are −1, 0
    // and 1 with spacing 1 and width 1, move the draws and their lights. For the first copy the
    // light at (1, 2, 3) becomes (2, 2, 3).
    keys(o.asset.positionTrack, {{0, {5, 0, 0}}});
    o.effects.copies.count = {1, 0, 0};
    o.effects.copies.spacing = {1, 0, 0};
    scene.objects = {o};
    renderAndRecord(scene, 0, 0);
    ASSERT_EQ(drawCalls().size(), 3u);
    const Matrix4 cam = cameraMatrix(scene, 0);
    for (int k = 0; k < 3; ++k) {
        const Vec3 offset{float(k - 1), 0, 0};
        expectMatrixNear(drawCalls()[size_t(k)].modelview, multiply(cam, translation(offset)));
        expectVecNear(drawCalls()[size_t(k)].lights[0], Vec3{1, 2, 3} - offset);
    }
}

TEST_F(ScenePass, StateOnReturnIsTheCallersExceptFogAndMatrices) {
    Scene scene = cameraScene();
    scene.fogOn = true;
    scene.lights.resize(2);
    Object blended = box("BLEND");
    blended.effects.blend.on = true;
    Object refract = box("REFRACT");
    refract.effects.refract.on = true;
    Object tiled = box("TILED");
    tiled.effects.copies.count = {1, 0, 0};
    tiled.effects.copies.textureScale = 3;
    scene.objects = {tiled, blended, refract};
    const GLfloat colour[4] = {0.2f, 0.3f, 0.4f, 0.5f};
    // Both blend states are tried so that the pass is shown to restore the caller's setting, not
    // to force one value.
    for (bool blendOn : {true, false}) {
        SCOPED_TRACE(blendOn);
        drawCalls().clear();
        if (blendOn) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
        glColor4fv(colour);
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(scaling({4, 4, 4}).m);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(translation({9, 9, 9}).m);
        // Caller state before the pass: its own blend function, colour, a texture matrix scaled by
        // 4 and a modelview translated by 9. After the pass, fog is off, the texture matrix is
        // identity and the modelview is the camera matrix. Everything else is the caller's.
        renderAndRecord(scene, 12, 11);

        EXPECT_FALSE(glIsEnabled(GL_FOG));
        EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), blendOn);
        GLint src = 0, dst = 0, mode = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(src, GL_DST_COLOR);
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLfloat now[4];
        glGetFloatv(GL_CURRENT_COLOR, now);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(now[i], colour[i]);
        expectMatrixNear(currentMatrix(GL_TEXTURE_MATRIX), Matrix4{});
        expectMatrixNear(currentMatrix(GL_MODELVIEW_MATRIX), cameraMatrix(scene, 12));
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_EQ(depthMask, GL_TRUE);
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        // Opaque and refracting objects are drawn in the caller's colour and blending.
        ASSERT_EQ(drawCalls().size(), 5u);
        for (const DrawCall& d : drawCalls()) {
            // BLEND is skipped because the blended pass uses the object's own blending.
            if (d.name == "BLEND") continue;
            EXPECT_EQ(d.blend, blendOn) << d.name;
            for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(d.colour[size_t(i)], colour[i]) << d.name;
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    glDisable(GL_BLEND);
}

TEST_F(ScenePass, ScenesWithoutCamerasOrLightsStillRender) {
    struct Case {
        const char* what;
        int32_t cameras;
        int32_t activeCamera;
        int32_t terrain;
    };
    // An activeCamera of 4 with only one camera must behave the same as having no camera at all.
    const Case cases[] = {
        {"terrain without any camera", 0, 0, 0},
        {"terrain with the active camera out of range", 1, 4, 0},
        {"no camera, no lights, no terrain", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawCalls().clear();
        Scene scene;
        for (int i = 0; i < c.cameras; ++i) scene.cameras.push_back(camera());
        scene.activeCamera = c.activeCamera;
        scene.terrainIndex = c.terrain;
        scene.objects = {box("A")};
        renderAndRecord(scene, 3, 2);
        EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
        ASSERT_EQ(drawCalls().size(), 1u);
        // With no usable camera, and a box without tracks, the object is drawn under identity.
        expectMatrixNear(drawCalls()[0].modelview, Matrix4{});
    }
}

}  // namespace
}  // namespace passtest
