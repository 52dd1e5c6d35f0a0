// Fur shells drawn through the real object renderer: counts, fade to the tip, which
// objects show fur, the lag of rigid objects and soft bodies, and the state left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "fur_fixture.h"
#include "render/keytrack.h"

using namespace furtest;

namespace {
void track(KeyTrack& t, std::initializer_list<std::pair<int32_t, Vec3>> keys) {
    trackInit(t, int32_t(keys.size()));
    for (const auto& [f, v] : keys) trackAddKey(t, f, 0.5f, v.x, v.y, v.z);
    trackDeriveTangents(t);
}

// The pass rebuilds a soft body's drawn mesh from its points before the fur.
void rebuild(Object& o) {
    computeControlNormals(o);
    rebuildFlexMesh(o);
    flexBoundingBox(o);
}

bool samePoints(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
}
}  // namespace

TEST_F(FurDraw, EachShellIsOneObjectDraw) {
    struct Case {
        float screenFactor;
        int32_t layers, shells;
    } cases[] = {{0.25f, 20, 5}, {1, 3, 3}, {1, 500, 50}, {1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        scene.objects = {furry(square(), c.layers)};
        scene.objects[0].lastFrame.screenFactor = c.screenFactor;
        objectsDrawn = 0;
        drawFur(10);
        EXPECT_EQ(objectsDrawn, uint32_t(c.shells));
        EXPECT_EQ(scene.objects[0].lastFrame.furShellsDrawn, c.shells);
        EXPECT_EQ(scene.objects[0].effects.fur.layers, c.layers);
    }
}

TEST_F(FurDraw, TipAlphaFadesTheOutermostShell) {
    // One shell: the outermost, white, with the tip's alpha over black.
    struct Case {
        float tipAlpha;
        int low, high;
    } cases[] = {{1, 255, 255}, {0, 0, 0}, {0.5f, 126, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tipAlpha);
        glClear(GL_COLOR_BUFFER_BIT);
        scene.objects = {furry(square(), 1)};
        scene.objects[0].effects.fur.tipAlpha = c.tipAlpha;
        drawFur(0);
        const auto p = pixelAt(0, 0);
        EXPECT_GE(p[0], c.low);
        EXPECT_LE(p[0], c.high);
    }
}

TEST_F(FurDraw, OnlyTextureMappedObjectsShowFur) {
    // Shells go through the texture-map path of the object renderer: untextured or
    // gloss-mapped objects still count their shells but show no fur texture.
    struct Case {
        const char* what;
        bool textured, glossMapped, lit;
    } cases[] = {
        {"textured", true, false, true},
        {"untextured", false, false, false},
        {"gloss-mapped", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        scene.objects = {furry(square(), 4)};
        scene.objects[0].effects.textureMap.on = c.textured;
        scene.objects[0].effects.glossMap.on = c.glossMapped;
        objectsDrawn = 0;
        drawFur(0);
        EXPECT_EQ(pixelAt(0, 0)[0] > 0, c.lit);
        EXPECT_EQ(objectsDrawn, 4u);
    }
}

TEST_F(FurDraw, StateAndObjectArePutBack) {
    for (bool lit : {false, true}) {
        SCOPED_TRACE(lit);
        scene.objects = {furry(square(), 3)};
        scene.ambientOn = lit;
        scene.lights.resize(lit ? 1 : 0);
        scene.fogOn = lit;
        scene.objects[0].effects.fur.displacement = {0.1f, 0, 0};
        glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        drawFur(5);
        const Object& o = scene.objects[0];
        EXPECT_EQ(o.effects.textureMap.texture, black);
        EXPECT_EQ(o.effects.fur.texture, white);
        // Each shell is an item of its own that draws the fur map; nothing of a
        // shell's look is left in the object.
        ASSERT_GT(o.lastFrame.furShellsDrawn, 0);
        ASSERT_EQ(items.size(), size_t(o.lastFrame.furShellsDrawn));
        for (const DrawItem& item : items) {
            EXPECT_EQ(item.pass, DrawPass::FurShell);
            EXPECT_EQ(item.object, 0);
            EXPECT_TRUE(item.textureOverride);
            EXPECT_EQ(item.texture, white);
            EXPECT_EQ(item.vertexSnapshot, -1);  // a rigid object draws its own vertices
        }
        // The record the pass keeps on is what OpenGL has.
        EXPECT_EQ(glprobe::glStateDifferences(gl, glprobe::probeGlState()), "");
        EXPECT_FLOAT_EQ(o.effects.fur.displacement.x, 0.1f);
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_FLOAT_EQ(colour[0], 0.2f);
        EXPECT_FLOAT_EQ(colour[3], 0.5f);
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), GLboolean(lit));
        EXPECT_EQ(glIsEnabled(GL_FOG), GLboolean(lit));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        GLboolean depthMask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
        EXPECT_TRUE(depthMask);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_SRC_ALPHA);
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
        GLfloat mv[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, mv);
        EXPECT_EQ(mv[12], 0.0f);  // every shell's transform was popped
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glDepthMask(GL_TRUE);
    }
}

TEST_F(FurDraw, RigidShellsLagAlongThePositionTrack) {
    // The square moves from x = -2 at frame 0 to x = 4 at frame 100. One shell.
    struct Case {
        const char* what;
        float laxity;
        int32_t frame;
    } cases[] = {
        {"no laxity: where it is now", 0, 100},
        {"before the lag has elapsed: frame 0", 1000, 100},
        {"three quarters of the way from then to now", 60, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        Object o = furry(square(0.25f), 1);
        o.effects.fur.laxity = c.laxity;
        track(o.asset.positionTrack, {{0, {-2, 0, 0}}, {100, {4, 0, 0}}});
        scene.objects = {o};
        drawFur(c.frame);
        const int32_t then = rigidFurFrame(1, 1, c.laxity, c.frame);
        Vec3 now, before;
        trackEvaluate(o.asset.positionTrack, c.frame, now);
        trackEvaluate(o.asset.positionTrack, std::max(then, 0), before);
        const float x = then < 0 ? before.x : before.x + 0.75f * (now.x - before.x);
        EXPECT_GT(pixelAt(x, 0)[0], 200) << "shell expected at x = " << x;
        if (std::fabs(x - now.x) > 1) {
            EXPECT_EQ(pixelAt(now.x, 0)[0], 0);
        }
        if (then < 0) {
            EXPECT_LT(x, -1.9f);
        }
        if (c.laxity == 60) {
            EXPECT_GT(now.x - x, 0.3f);  // the shell really lags
        }
    }
}

TEST_F(FurDraw, SoftBodyShellsTrailItsMotion) {
    // The body sits still for twelve frames, then jumps 3 units along x. With a ring
    // the outer shells still show it where it was; without lag (laxity 0: a ring of
    // one) nothing is left there.
    for (float laxity : {30.0f, 0.0f}) {
        SCOPED_TRACE(laxity);
        Object o = furry(softTetrahedron(), 20);
        o.effects.fur.laxity = laxity;
        rebuildFurHistory(o);
        scene.objects = {o};
        Object& body = scene.objects[0];
        EXPECT_EQ(body.derived.furHistory.size(), laxity > 0 ? 10u : 1u);
        for (int32_t frame = 0; frame < 12; ++frame) {
            rebuild(body);
            drawFur(frame);
        }
        for (Vec3& p : body.derived.flexBody.live.points) p.x += 3;
        rebuild(body);
        const std::vector<Vec3> moved = body.asset.vertices;
        glClear(GL_COLOR_BUFFER_BIT);
        drawFur(12);
        EXPECT_GT(pixelAt(3.3f, 0.3f)[0], 0);                 // where it is now
        EXPECT_EQ(pixelAt(0.3f, 0.3f)[0] > 0, laxity > 0);  // where it was
        // The drawn mesh is this frame's again, and the ring moved on by one.
        EXPECT_TRUE(samePoints(body.asset.vertices, moved));
        EXPECT_EQ(body.lastFrame.furHistoryIndex, int32_t(13 % body.derived.furHistory.size()));
    }
}

TEST_F(FurDraw, SoftBodyShellsGrowAboutTheBoxCentreAndBendWithTheDisplacement) {
    Object o = furry(softTetrahedron(), 1);
    o.effects.fur.length = 1;  // the one shell is drawn twice as large
    rebuildFurHistory(o);
    scene.objects = {o};
    rebuild(scene.objects[0]);
    // The body itself, drawn white for the measure.
    scene.objects[0].effects.textureMap.texture = white;
    drawObject(scene.objects[0], viewAt(0), glprobe::itemFromGl(Matrix4{}));
    scene.objects[0].effects.textureMap.texture = black;
    const auto body = litRectangle();
    ASSERT_GT(body[2], body[0]);
    for (Vec3 displacement : {Vec3{}, Vec3{0.5f, 0, 0}}) {
        SCOPED_TRACE(displacement.x);
        glClear(GL_COLOR_BUFFER_BIT);
        scene.objects[0].effects.fur.displacement = displacement;
        drawFur(0);
        const auto shell = litRectangle();
        const float width = float(body[2] - body[0]), shellWidth = float(shell[2] - shell[0]);
        const float centre = 0.5f * float(body[0] + body[2]), shellCentre = 0.5f * float(shell[0] + shell[2]);
        if (displacement.x == 0) {
            EXPECT_NEAR(shellWidth, 2 * width, 3);
            EXPECT_NEAR(float(shell[3] - shell[1]), 2 * float(body[3] - body[1]), 3);
            EXPECT_NEAR(shellCentre, centre, 1.5f);
        } else {
            // Stretched by 1.5 along x about the top corner and turned: no longer the plain growth.
            EXPECT_GT(std::fabs(shellWidth - 2 * width) + std::fabs(shellCentre - centre), 4);
        }
    }
}

TEST_F(FurDraw, RingsOfAnySizeStayInRange) {
    struct Case {
        const char* what;
        int32_t layers;
        float laxity;
        size_t ring;
    } cases[] = {
        {"laxity 0", 20, 0, 1},
        {"negative laxity", 20, -30, 1},
        {"huge laxity", 50, 1e6f, 50},
        {"NaN laxity", 20, NAN, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object o = furry(softTetrahedron(), c.layers);
        o.effects.fur.laxity = c.laxity;
        rebuildFurHistory(o);
        scene.objects = {o};
        Object& body = scene.objects[0];
        ASSERT_EQ(body.derived.furHistory.size(), c.ring);
        const std::vector<Vec3> current = body.asset.vertices;
        for (int32_t frame = 0; frame < 120; ++frame) {
            drawFur(frame);
            ASSERT_GE(body.lastFrame.furHistoryIndex, 0);
            ASSERT_LT(body.lastFrame.furHistoryIndex, int32_t(c.ring));
        }
        EXPECT_TRUE(samePoints(body.asset.vertices, current));
        EXPECT_EQ(body.lastFrame.furShellsDrawn, c.layers);
    }
    // A soft body whose ring was never made gets one on its first fur draw.
    Object o = furry(softTetrahedron(), 20);
    o.effects.fur.laxity = 30;
    scene.objects = {o};
    drawFur(0);
    EXPECT_EQ(scene.objects[0].derived.furHistory.size(), 10u);
    EXPECT_EQ(scene.objects[0].lastFrame.furHistoryIndex, 1);
}
