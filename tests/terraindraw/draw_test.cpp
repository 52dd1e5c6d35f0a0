// The terrain on a real window: ground where the camera looks, instances at
// refined nodes turned about z, blended ground, and the terrain through the
// scene pass.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "../renderer/renderer_fixture.h"
#include "render/scene_pass.h"
#include "render/terrain_draw.h"
#include "render/stats.h"
#include "terrain_fixture.h"

using namespace rendertest;
using namespace terraintest;

namespace {

const Vec3 Eye{0, -12, 8};

// A red bar along x, half a unit above its origin.
Object redBar(GLuint texture) {
    Object o = quadObject();
    o.asset.name = "BAR";
    for (Vec3& v : o.asset.vertices) v = {v.x * 3.0f, v.y * 0.3f, 0.5f};
    o.asset.boundingCorners = boxCorners({-3, -0.3f, 0.5f}, {3, 0.3f, 0.5f});
    o.derived.frustumTest = true;
    o.effects.textureMap.texture = texture;
    return o;
}

class TerrainDraw : public RendererTest {
protected:
    GLuint green = 0, red = 0, white = 0;

    void SetUp() override {
        RendererTest::SetUp();
        green = solidTexture({0, 255, 0, 255});
        red = solidTexture({255, 0, 0, 255});
        white = solidTexture({255, 255, 255, 255});
        SceneList.clear();
        TerrainList.clear();
        // 16 x 16 units of flat ground; the root refines while the eye is within 24.
        LodTerrain t = makeTerrain(16, 16, 16, 16, 1, [](int32_t, int32_t) { return uint8_t(0); });
        Scene s;
        s.name = "GROUND";
        s.objects.push_back(redBar(red));
        Object ground;
        ground.asset.name = "GROUND";
        ground.effects.textureMap.texture = green;
        ground.derived.frustumTest = true;
        s.objects.push_back(ground);
        t.sceneIndex = 0;
        t.objectIndex = 1;
        SceneList.push_back(std::move(s));
        TerrainList.push_back(std::move(t));
        objectsDrawn = polygonsDrawn = 0;
    }
    void TearDown() override {
        SceneList.clear();
        TerrainList.clear();
        glDeleteTextures(1, &green);
        glDeleteTextures(1, &red);
        glDeleteTextures(1, &white);
        RendererTest::TearDown();
    }
    LodTerrain& terrain() { return TerrainList[0]; }
    Object& ground() { return SceneList[0].objects[1]; }

    static void look(const Vec3& eye) {
        const auto m = terrainLookAt(eye, {0, 0, 0});
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(m.data());
    }
    // A camera at `eye` looking at the origin, under the matrix look() loaded.
    static FrameView viewFrom(const Vec3& eye) {
        FrameView v = frameViewFromGl(Scene{}, 0, 0);
        v.hasCamera = true;
        v.camera.eye = eye;
        v.camera.target = {0, 0, 0};
        v.camera.looks = true;
        glGetFloatv(GL_MODELVIEW_MATRIX, v.view.m);
        return v;
    }
    // The GL record after the last drawGround, and the items it drew.
    GlState gl;
    std::vector<DrawItem> items;
    // Terrain `index` from the GL state OpenGL has now.
    void drawGround(int32_t index, const FrameView& view) {
        gl = glprobe::probeGlState();
        items.clear();
        drawTerrain(index, view, gl, items);
    }
    static Rgba pixelAt(const Vec3& p) {
        GLdouble mv[16], pr[16], x, y, z;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(p.x, p.y, p.z, mv, pr, vp, &x, &y, &z);
        return pixel(int(x), int(y));
    }
};

TEST_F(TerrainDraw, GroundWhereTheCameraLooksAndNothingBeyondIt) {
    look(Eye);
    drawGround(0, viewFrom(Eye));
    EXPECT_EQ(pixel(W / 2, H / 2), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt({-5, 5, 0}), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt({4, -4, 0}), (Rgba{0, 255, 0, 255}));
    // The top of the view looks past the far edge.
    EXPECT_EQ(pixel(W / 2, H - 2), (Rgba{0, 0, 0, 255}));
    EXPECT_FALSE(ground().derived.frustumTest);
    EXPECT_EQ(objectsDrawn, 1u);
    EXPECT_EQ(polygonsDrawn, uint32_t(ground().asset.faceCount));
    // The ground is one item of the terrain's own scene.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].pass, DrawPass::Terrain);
    EXPECT_EQ(items[0].object, terrain().objectIndex);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TerrainDraw, InstancesFollowRefinementAndTurnWithTheirHeight) {
    struct Case {
        const char* what;
        Vec3 eye;
        uint8_t rootHeight;  // turns the instance by 1.4 x this many degrees
        bool alongX, alongY;
    } cases[] = {
        {"near: the bar along x", Eye, 0, true, false},
        {"near, height 64: turned by 89.6 degrees", Eye, 64, false, true},
        {"far: the root is a leaf, no instance", {0, -30, 20}, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearTo(0, 0, 0);
        objectsDrawn = 0;
        terrain().heights[8 + 8 * 16] = c.rootHeight;
        terrain().errors.assign(256, 0);
        terrain().objectMap[8 + 8 * 16] = 1;
        look(c.eye);
        drawGround(0, viewFrom(c.eye));
        const float z = c.rootHeight / 255.0f + 0.5f;
        EXPECT_EQ(pixelAt({2.5f, 0, z})[0] == 255, c.alongX);
        EXPECT_EQ(pixelAt({0, 2.5f, z})[0] == 255, c.alongY);
        EXPECT_EQ(objectsDrawn, c.alongX || c.alongY ? 2u : 1u);
    }
}

TEST_F(TerrainDraw, BlendedGroundUsesItsFactorsAndPutsStateBack) {
    struct Case {
        const char* what;
        bool blended;
        uint8_t centre;
    } cases[] = {
        {"opaque white", false, 255},
        {"white times the grey behind it", true, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearTo(128 / 255.0f, 128 / 255.0f, 128 / 255.0f);
        ground().effects.textureMap.texture = white;
        ground().effects.blend.on = c.blended;
        ground().effects.blend.src = GL_DST_COLOR;
        ground().effects.blend.dst = GL_ZERO;
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        look(Eye);
        drawGround(0, viewFrom(Eye));
        EXPECT_NEAR(pixel(W / 2, H / 2)[1], c.centre, 1);
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_TRUE(mask);
        GLint src = 0, dst = 0;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_ONE);
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
        // The record handed back is what OpenGL has.
        EXPECT_EQ(glprobe::glStateDifferences(gl, glprobe::probeGlState()), "");
        // No depth written by blended ground: a far quad still shows through.
        if (c.blended) {
            GLfloat depth = 0;
            glReadPixels(W / 2, H / 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
            EXPECT_EQ(depth, 1.0f);
        }
    }
}

TEST_F(TerrainDraw, SceneWithATerrainShowsItsGround) {
    Scene view;
    view.name = "VIEW";
    view.ambientOn = false;
    view.terrainIndex = 0;
    Camera cam;
    cam.position = Eye;
    cam.target = {0, 0, 0};
    view.cameras.push_back(cam);
    renderScene(view, 0, 0);
    EXPECT_EQ(pixel(W / 2, H / 2), (Rgba{0, 255, 0, 255}));
    EXPECT_GT(ground().asset.faceCount, 8);

    // Without a camera there is no eye to refine around: nothing is drawn.
    clearTo(0, 0, 0);
    view.cameras.clear();
    renderScene(view, 0, 0);
    EXPECT_EQ(pixel(W / 2, H / 2), (Rgba{0, 0, 0, 255}));
}

TEST_F(TerrainDraw, BadIndicesDrawNothing) {
    struct Case {
        const char* what;
        int32_t terrain, scene, object;
    } cases[] = {
        {"terrain past the list", 3, 0, 1},
        {"negative terrain", -1, 0, 1},
        {"scene past the list", 0, 5, 1},
        {"object past the scene", 0, 0, 7},
        {"negative object", 0, 0, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearTo(0, 0, 0);
        objectsDrawn = 0;
        terrain().sceneIndex = c.scene;
        terrain().objectIndex = c.object;
        look(Eye);
        drawGround(c.terrain, viewFrom(Eye));
        EXPECT_EQ(objectsDrawn, 0u);
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(pixel(W / 2, H / 2), (Rgba{0, 0, 0, 255}));
    }
}

}  // namespace
