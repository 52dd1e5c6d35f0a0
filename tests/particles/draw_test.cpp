// Particle quads on a real window: where they land, the view test, fog and the
// state left behind.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "render/particle_setup.h"
#include "render/particles.h"
#include "render/stats.h"
#include "test_support.h"

namespace {
// Window size in pixels; the viewport and the aspect ratio of the projection both use it.
constexpr int W = 160, H = 120;
using Rgba = std::array<uint8_t, 4>;

class ParticleDraw : public ::testing::Test {
protected:
    GLuint white = 0;
    Scene scene;

    void SetUp() override {
        ensureGlWindow(W, H);
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, double(W) / H, 1.0, 50.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // The camera looks along +y with z up, as the scene pass sets it.
        gluLookAt(0, -10, 0, 0, 0, 0, 0, 0, 1);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_FOG);
        glEnable(GL_LIGHTING);
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 1);
        // A black clear lets any channel at 0 mean "nothing drawn here."
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        white = makeSolidTexture(255, 255, 255, 255);
        Camera cam;
        cam.position = {0, -10, 0};
        cam.target = {0, 0, 0};
        scene.cameras.push_back(cam);
        // Both counters are globals that draw adds to, so every test starts them at zero.
        particleSystemsDrawn = 0;
        polygonsDrawn = 0;
    }
    void TearDown() override { glDeleteTextures(1, &white); }

    // One full-size, full-alpha white particle at `at`.
    ParticleSystem single(Vec3 at, float size = 1.0f) {
        ParticleSystem s;
        s.lifetime = 10;
        s.size = size;
        // With invertGrowth, a particle at maximum life has full size. Without it, the new-born
        // case shows size 0.
        s.invertGrowth = true;
        s.texture = white;
        s.colour = {0.8f, 0.8f, 0.8f};
        Particle p;
        p.position = at;
        p.life = 9;  // maxLife: full alpha, full size with invert growth
        p.colour = {0.8f, 0.8f, 0.8f};
        s.particles.push_back(p);
        // particleCount is set alongside the vector, with one particle in each.
        s.particleCount = 1;
        return s;
    }
    // The systems as the scene pass draws them, in the view its camera gives.
    void draw() { drawParticleSystems(scene, frameViewFromGl(scene, 0, 0)); }
    // Uses whatever matrices and viewport are current. Window coordinates are truncated to ints,
    // and their y runs from the bottom, as glReadPixels expects.
    static std::array<int, 2> project(Vec3 v) {
        GLdouble mv[16], pr[16], x, y, z;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(v.x, v.y, v.z, mv, pr, vp, &x, &y, &z);
        return {int(x), int(y)};
    }
    static Rgba pixelAt(Vec3 v) {
        const auto xy = project(v);
        Rgba p{};
        glReadPixels(xy[0], xy[1], 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
};

TEST_F(ParticleDraw, QuadLandsWhereProjectionSays) {
    scene.particleSystems.push_back(single({2, 0, 1}));
    draw();
    // The quad has size 1 and is centred at (2, 0, 1), so its half size is 0.5. Points at x 2.3
    // and z 1.3 fall inside, and x 2.8 and z 1.8 fall outside. One quad counts as two polygons.
    EXPECT_EQ(pixelAt({2, 0, 1})[0], 255);
    EXPECT_EQ(pixelAt({2.3f, 0, 1.3f})[1], 255);  // inside the unit quad
    EXPECT_EQ(pixelAt({2.8f, 0, 1})[0], 0);       // beyond its half size
    EXPECT_EQ(pixelAt({2, 0, 1.8f})[0], 0);
    EXPECT_EQ(pixelAt({-2, 0, 1})[0], 0);  // not mirrored
    EXPECT_EQ(particleSystemsDrawn, 1u);
    EXPECT_EQ(polygonsDrawn, 2u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ParticleDraw, WhatIsDrawnAndCounted) {
    struct Case {
        const char* what;
        bool firstEnabled, firstBoxOffScreen, newBorn;
        uint32_t systems, polygons;
        bool firstLit, secondLit;
    } cases[] = {
        {"both drawn", true, false, false, 2, 4, true, true},
        {"culled system, the next still drawn", true, true, false, 1, 2, false, true},
        {"disabled system", false, false, false, 1, 2, false, true},
        {"new-born particles have size 0 but count", true, false, true, 2, 4, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        particleSystemsDrawn = polygonsDrawn = 0;
        // The first system's view box is moved; the second, at x = 2, is never culled.
        scene.particleSystems = {single({-2, 0, 0}), single({2, 0, 0})};
        ParticleSystem& first = scene.particleSystems[0];
        first.enabled = c.firstEnabled;
        // The box decides, not where the particles are: this one lies behind the camera.
        first.viewTest = true;
        // The off-screen box spans y from -30 to -20, all behind the camera at y = -10. The
        // on-screen box holds the first particle at (-2, 0, 0).
        first.corners = c.firstBoxOffScreen ? boxCorners({-1, -30, -1}, {1, -20, 1}) : boxCorners({-3, -1, -1}, {-1, 1, 1});
        // New-born particles still count as systems and polygons (2 and 4) but light no pixels.
        if (c.newBorn)
            for (ParticleSystem& s : scene.particleSystems) s.invertGrowth = false;
        draw();
        EXPECT_EQ(particleSystemsDrawn, c.systems);
        EXPECT_EQ(polygonsDrawn, c.polygons);
        EXPECT_EQ(pixelAt({-2, 0, 0})[0] > 0, c.firstLit);
        EXPECT_EQ(pixelAt({2, 0, 0})[0] > 0, c.secondLit);
    }
}

TEST_F(ParticleDraw, FogOnlyForAlphaBlendedSystems) {
    // With linear fog from 0 to 1, particles 10 units away take the full fog colour.
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);  // everything past one unit takes the fog colour
    const GLfloat red[4] = {1, 0, 0, 1};
    glFogfv(GL_FOG_COLOR, red);
    scene.fogOn = true;
    scene.particleSystems = {single({-2, 0, 0}), single({2, 0, 0})};
    scene.particleSystems[0].blendDst = GL_ONE_MINUS_SRC_ALPHA;
    draw();
    const Rgba fogged = pixelAt({-2, 0, 0}), added = pixelAt({2, 0, 0});
    // The alpha-blended system turns red. The other system keeps its default blend and stays white
    // (green 255), so fog does not touch it.
    EXPECT_EQ(fogged[0], 255);
    EXPECT_LT(fogged[1], 10);
    EXPECT_EQ(added[1], 255);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // With scene.fogOn off, the same alpha-blended system is white again, even though GL fog
    // settings remain.
    scene.fogOn = false;
    draw();
    EXPECT_EQ(pixelAt({-2, 0, 0})[1], 255);
}

TEST_F(ParticleDraw, LeavesTheStateItFound) {
    // Each value is set to something other than what draw uses. After draw, every one must read
    // back unchanged, and the texture binding must read back as 0.
    glEnable(GL_FOG);
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glDisable(GL_TEXTURE_2D);
    scene.fogOn = false;
    scene.particleSystems = {single({0, 0, 0})};
    scene.particleSystems[0].textureEnv = GL_MODULATE;
    draw();
    EXPECT_EQ(particleSystemsDrawn, 1u);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLboolean depthMask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_TRUE(depthMask);
    GLint src = 0, dst = 0, env = 0, bound = -1;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(src, GL_DST_COLOR);
    EXPECT_EQ(dst, GL_ZERO);
    EXPECT_EQ(env, GL_REPLACE);
    EXPECT_EQ(bound, 0);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// With no camera, and then with activeCamera 5 past the single camera, neither draw may count or
// draw anything.
TEST_F(ParticleDraw, NothingWithoutCamerasOrSystems) {
    scene.particleSystems = {single({2, 0, 1})};
    scene.cameras.clear();
    draw();
    scene.cameras.push_back(Camera{});
    scene.activeCamera = 5;
    draw();
    EXPECT_EQ(particleSystemsDrawn, 0u);
    EXPECT_EQ(pixelAt({2, 0, 1})[0], 0);
}

}  // namespace
