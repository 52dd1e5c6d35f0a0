// What the bump and refraction tests share: a window with a perspective view, the
// capability sets the player's --without-extension option gives, small textures,
// and a lit sphere or a camera-facing quad set up the way scene loading does it.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/graphics.h"
#include "gl_state_probe.h"
#include "platform/display.h"
#include "render/object_renderer.h"
#include "render/scene.h"
#include "scenes/setup.h"
#include "test_support.h"

namespace bumptest {
// A small window keeps full-screen read-backs cheap.
constexpr int W = 160, H = 120;

// The bump forms' capability sets, by the extensions left out.
struct CapSet {
    const char* name;
    // Extension names hidden from capability detection; an empty list hides none.
    std::vector<const char*> without;
};
// Built once. The fourth set hides only the two combine extensions.
inline const std::vector<CapSet>& capSets() {
    static const std::vector<CapSet> sets = {
        {"every extension", {}},
        {"no DOT3", {"GL_EXT_texture_env_dot3", "GL_ARB_texture_env_dot3"}},
        {"no DOT3, no multitexture", {"GL_EXT_texture_env_dot3", "GL_ARB_texture_env_dot3", "GL_ARB_multitexture"}},
        {"no DOT3, add without combine", {"GL_EXT_texture_env_combine", "GL_ARB_texture_env_combine"}},
    };
    return sets;
}
// Clearing first keeps one set's hidden extensions out of the next. Detection must run after the
// hiding so that the capabilities reflect it.
inline void selectCaps(const CapSet& set) {
    clearDisabledExtensions();
    for (const char* name : set.without) disableExtension(name);
    detectCapabilities();
}

using Rgba = std::array<uint8_t, 4>;

// Calls pixel(x, y) row by row, y outermost, so y = 0 is the texture's first row in memory.
// Nearest filtering reads texels back unblended. The binding is left at 0, and the caller owns the
// texture.
template <class F>
GLuint makeTexture(int w, int h, F pixel) {
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba p = pixel(x, y);
            px.insert(px.end(), p.begin(), p.end());
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}
inline GLuint solidTexture(Rgba c, int size = 2) {
    return makeTexture(size, size, [&](int, int) { return c; });
}
// w and h are outputs set from level 0; the returned pixels are RGBA bytes, first row first.
inline std::vector<uint8_t> textureImage(GLuint texture, int& w, int& h) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return px;
}

// Call after vertices and faces are filled: faces are index triples, and each vertex has one
// texture-coordinate pair. Face normals are all set to +z and face flags to 0.
inline void finishMesh(Object& o) {
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    o.asset.texCoordCount = o.asset.vertexCount;
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{0, 0, 1});
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    o.asset.hasBounds = true;
}

// A UV sphere of radius 1 about the origin.
inline Object sphere(int rings = 16, int segments = 24) {
    Object o;
    o.asset.name = "SPHERE";
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            // th runs from 0 to π down from +z; ph runs from 0 to 2π around the z axis.
            const float th = 3.1415927f * float(r) / float(rings), ph = 6.2831853f * float(s) / float(segments);
            const Vec3 v{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
            o.asset.vertices.push_back(v);
            o.asset.vertexNormals.push_back(v);
            o.asset.texCoords.insert(o.asset.texCoords.end(), {float(s) / float(segments), float(r) / float(rings)});
        }
    // Vertices are stored row by row, segments + 1 per row.
    auto at = [&](int r, int s) { return int32_t(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            o.asset.faces.insert(o.asset.faces.end(),
                           {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    o.asset.boundingCorners = boxCorners({-1, -1, -1}, {1, 1, 1});
    finishMesh(o);
    return o;
}

// A quad from (x0, y0) to (x1, y1) at z = 0 facing +z, texture coordinates 0..1.
inline Object quad(float x0 = -1, float y0 = -1, float x1 = 1, float y1 = 1) {
    Object o;
    o.asset.name = "QUAD";
    o.asset.vertices = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    o.asset.faces = {0, 1, 2, 0, 2, 3};
    o.asset.vertexNormals.assign(4, Vec3{0, 0, 1});
    o.asset.texCoords = {0, 0, 1, 0, 1, 1, 0, 1};
    o.asset.boundingCorners = boxCorners({x0, y0, 0}, {x1, y1, 0});
    finishMesh(o);
    return o;
}

// Bump maps on, with the arrays scene loading makes for the current capabilities.
inline void makeBumped(Object& o, GLuint bump, GLuint inverse) {
    o.effects.bump.on = true;
    o.effects.bump.texture = bump;
    o.effects.bump.texture2 = inverse;
    Scene s;
    s.objects.push_back(o);
    finishScene(s, glTextureSize);
    o = s.objects[0];
}

// The modelview matrix `distance` units in front of the camera.
inline Matrix4 ahead(float distance) {
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    matrixTranslate(m, 0, 0, -distance);
    return m;
}

class BumpTest : public ::testing::Test {
protected:
    // Every extension is shown again before each test. The view is a 45° perspective from near 1
    // to far 50, with depth testing, back-face culling and texturing on, and a white current
    // colour.
    void SetUp() override {
        ensureGlWindow(W, H);
        clearDisabledExtensions();
        detectCapabilities();
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45.0, double(W) / H, 1.0, 50.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        clearTo(0, 0, 0);
    }
    // Shows every extension again, so a test that called selectCaps leaves full capabilities
    // behind.
    void TearDown() override {
        clearDisabledExtensions();
        detectCapabilities();
    }

    static void clearTo(float r, float g, float b) {
        glClearColor(r, g, b, 1);
        // The stencil is cleared too, so no test sees stencil values from an earlier one.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // Window coordinates start at the bottom left.
    static Rgba pixel(int x, int y) {
        Rgba p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    // W × H RGBA pixels, bottom row first.
    static std::vector<uint8_t> screen() {
        std::vector<uint8_t> px(size_t(W) * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // The object `distance` units in front of the camera.
    static void drawAhead(Object& o, const Scene& scene, const LightTable& lights = {}, float distance = 4.0f,
                          int32_t frame = 0) {
        // The push and pop leave the caller's modelview as it was; frame is passed as both frame
        // values of the view.
        const Matrix4 modelview = ahead(distance);
        glPushMatrix();
        glLoadMatrixf(modelview.m);
        drawObject(o, frameViewFromGl(scene, frame, frame), glprobe::itemFromGl(modelview, frame, lights));
        glPopMatrix();
    }
};
}  // namespace bumptest
