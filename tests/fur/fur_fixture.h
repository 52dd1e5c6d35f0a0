// Shared by the fur tests: an orthographic view down the z axis on a real window,
// a black and a white texture, a square facing the viewer and a soft-body
// tetrahedron, and reading pixels at scene positions.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gl_state_probe.h"
#include "render/edge_list.h"
#include "render/flex_mesh.h"
#include "render/fur_history.h"
#include "render/fur_shells.h"
#include "render/object_renderer.h"
#include "render/stats.h"
#include "test_support.h"

namespace furtest {
constexpr int W = 160, H = 160;
// The view spans x -3 .. 7 and y -5 .. 5: 16 pixels per unit.
constexpr float Left = -3, Bottom = -5, PixelsPerUnit = 16;

inline GLuint solidTexture(uint8_t v) { return makeSolidTexture(v, v, v, 255); }

// A square of side 2 x half about the origin in the z = 0 plane, facing +z.
inline Object square(float half = 0.5f) {
    Object o;
    o.asset.name = "FURRY";
    o.asset.vertices = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    o.asset.vertexCount = 4;
    o.asset.faces = {0, 1, 2, 0, 2, 3};
    o.asset.faceCount = 2;
    o.asset.vertexNormals.assign(4, Vec3{0, 0, 1});
    o.asset.faceNormals.assign(2, Vec3{0, 0, 1});
    o.asset.faceFlags.assign(2, 0);
    o.asset.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
    o.asset.texCoordCount = 4;
    o.asset.boundingCorners = boxCorners({-half, -half, 0}, {half, half, 0});
    o.asset.hasBounds = true;
    return o;
}

// A unit tetrahedron with its right-angled corner at the origin, as a soft body.
inline Object softTetrahedron() {
    Object o;
    o.asset.name = "SOFT";
    o.asset.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    o.asset.vertexCount = 4;
    o.asset.faces = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    o.asset.faceCount = 4;
    o.asset.faceFlags.assign(4, 0);
    o.asset.texCoords.assign(8, 0.5f);
    o.asset.vertexNormals = {{-1, -1, -1}, {1, -0.3f, -0.3f}, {-0.3f, 1, -0.3f}, {-0.3f, -0.3f, 1}};
    for (Vec3& n : o.asset.vertexNormals) vec3Normalize(n);
    o.asset.faceNormals.assign(4, Vec3{});
    o.effects.flex.on = true;
    EXPECT_EQ(buildEdgeList(o), EdgeListStatus::Built);
    EXPECT_EQ(prepareFlex(o, FlexSettings{50, 0.5f, 1, 1, 0, 0.1f, 0.8f, 5, {0, 0, 0}}), FlexStatus::Ready);
    return o;
}

class FurDraw : public ::testing::Test {
protected:
    GLuint white = 0, black = 0;
    Scene scene;

    void SetUp() override {
        ensureGlWindow(W, H);
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(Left, Left + W / PixelsPerUnit, Bottom, Bottom + H / PixelsPerUnit, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glDisable(GL_BLEND);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        white = solidTexture(255);
        black = solidTexture(0);
        scene = Scene{};
        scene.ambientOn = false;
        objectsDrawn = 0;
    }
    void TearDown() override {
        glDeleteTextures(1, &white);
        glDeleteTextures(1, &black);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        glColor4f(1, 1, 1, 1);
    }

    // A furry object whose own texture is black and whose fur is white.
    Object furry(Object o, int32_t layers) {
        o.effects.textureMap.texture = black;
        o.effects.fur.on = true;
        o.effects.fur.texture = white;
        o.effects.fur.layers = layers;
        o.effects.fur.tipAlpha = 1;
        o.effects.fur.length = 0.1f;
        return o;
    }

    // The scene as the pass sees it at a frame, under the orthographic view set up here.
    FrameView viewAt(int32_t frame) const { return frameViewFromGl(scene, frame, frame); }

    // The GL record after the last drawFur, and the shells it drew.
    GlState gl;
    std::vector<DrawItem> items;
    // The shells of object 0 at a frame, from the GL state OpenGL has now.
    void drawFur(int32_t frame) {
        gl = glprobe::probeGlState();
        items.clear();
        drawFurShells(scene, 0, viewAt(frame), LightTable{}, gl, items);
    }

    static std::array<uint8_t, 4> pixelAt(float x, float y) {
        std::array<uint8_t, 4> p{};
        glReadPixels(int((x - Left) * PixelsPerUnit), int((y - Bottom) * PixelsPerUnit), 1, 1, GL_RGBA,
                     GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    // The smallest rectangle (in pixels: x0, y0, x1, y1) holding every non-black pixel.
    static std::array<int, 4> litRectangle() {
        std::vector<uint8_t> px = readBackBuffer(0, 0, W, H);
        std::array<int, 4> r{W, H, -1, -1};
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (px[(size_t(y) * W + size_t(x)) * 3] > 0) {
                    r[0] = std::min(r[0], x);
                    r[1] = std::min(r[1], y);
                    r[2] = std::max(r[2], x);
                    r[3] = std::max(r[3], y);
                }
        return r;
    }
};

}  // namespace furtest
