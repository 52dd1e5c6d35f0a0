// A small window for the glow and flare tests: an orthographic projection that maps
// eye x, y to window pixels and eye z in [-1, 1] to depth 1 .. 0, or a perspective
// one with a camera on the -y axis, and a scene of one light.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include "render/flares.h"
#include "render/light_placement.h"
#include "render/stats.h"
#include "test_support.h"

namespace flarestest {
constexpr int W = 64, H = 64;

// Camera on the -y axis looking at the origin: glows lie in the x-z plane.
inline Scene oneLight(Vec3 position, float intensity, float cameraDistance = 10.0f) {
    Scene scene;
    Camera cam;
    cam.position = {0, -cameraDistance, 0};
    cam.target = {0, 0, 0};
    scene.cameras.push_back(cam);
    Light light;
    light.name = "L";
    light.position = position;
    light.colour = {0.8f, 0.8f, 0.8f};
    light.glowSize = 1.0f;
    scene.lights.push_back(light);
    scene.lastFrame.flareIntensity[0] = intensity;
    return scene;
}

// The frame view the glows are drawn in, with the matrices OpenGL holds now: the cases
// here set the modelview themselves (lights given in eye space under the orthographic
// projection, or the camera's look with extra moves), and occlusion must be judged
// under the same matrix the glows are drawn with.
inline FrameView glView(const Scene& scene, int32_t frame) {
    FrameView view = frameViewFromGl(scene, frame, frame);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.view.m);
    placeLights(scene, view);
    return view;
}

// One draw of the glows and flares, the intensities carried from draw to draw in the
// scene as the pass carries them.
inline void drawFlares(Scene& scene, int32_t frame, int32_t elapsed) {
    drawGlowsAndFlares(scene, glView(scene, frame), elapsed, scene.lastFrame.flareIntensity);
}

class Flares : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGlWindow(W, H);
        glViewport(0, 0, W, H);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClearDepth(1.0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ortho();
    }

public:
    static void ortho() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, W, 0, H, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    // The view the scene pass would set for `scene`'s camera.
    static void perspective(const Scene& scene) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, double(W) / H, 0.1, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        const Camera& c = scene.cameras[0];
        gluLookAt(c.position.x, c.position.y, c.position.z, c.target.x, c.target.y, c.target.z, 0, 0, 1);
    }
    // Fills the depth buffer with `depth`, and column `column` (when >= 0) or row `row`
    // (when >= 0) with `edgeDepth`.
    static void fillDepth(float depth, int column = -1, int row = -1, float edgeDepth = 0.0f) {
        glClearDepth(depth);
        glClear(GL_DEPTH_BUFFER_BIT);
        if (column >= 0 || row >= 0) {
            glEnable(GL_SCISSOR_TEST);
            if (column >= 0) glScissor(column, 0, 1, H);
            else glScissor(0, row, W, 1);
            glClearDepth(edgeDepth);
            glClear(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_SCISSOR_TEST);
        }
        glClearDepth(1.0);
    }
};
}  // namespace flarestest
