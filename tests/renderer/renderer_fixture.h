// What the object renderer tests share: a window with the player's fixed state and
// projection, capability sets chosen on the real driver, small solid or patterned
// textures, and a camera-facing quad or box built in place.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/graphics.h"
#include "platform/display.h"
#include "render/object_renderer.h"
#include "gl_state_probe.h"
#include "render/scene.h"
#include "test_support.h"

namespace rendertest {
// Window size; the pixel tests read the centre at (W / 2, H / 2).
constexpr int W = 160, H = 120;

// Paths the renderer can take; each drops what the driver would lack.
enum class CapSet { Full, NoDot3, NoCombine, NoAdd, NoCombineNoAdd, NoMultitexture, NoCompiledArrays };
// Names are indexed by the enum's value, so their order must follow CapSet.
inline const char* capSetName(CapSet c) {
    static const char* names[] = {"full", "no DOT3", "no combine", "no add", "no combine or add", "no multitexture",
                                  "no compiled arrays"};
    return names[int(c)];
}
// Lists all seven sets in enum order for tests that loop over every path.
inline const std::array<CapSet, 7> AllCapSets = {CapSet::Full,           CapSet::NoDot3, CapSet::NoCombine,
                                                 CapSet::NoAdd,          CapSet::NoCombineNoAdd,
                                                 CapSet::NoMultitexture, CapSet::NoCompiledArrays};

// Starts from what the real driver offers and then clears flags, so each set is a subset of the
// full one.
inline void selectCaps(CapSet c) {
    detectCapabilities();
    switch (c) {
    case CapSet::Full: break;
    case CapSet::NoDot3: GlCaps.dot3 = false; break;
    // DOT3 goes with combine, as detectCapabilities does when combine is missing.
    case CapSet::NoCombine: GlCaps.combine = GlCaps.dot3 = false; break;
    case CapSet::NoAdd: GlCaps.add = false; break;
    case CapSet::NoCombineNoAdd: GlCaps.combine = GlCaps.add = GlCaps.dot3 = false; break;
    case CapSet::NoMultitexture:
        GlCaps.multitexture = GlCaps.dot3 = false;
        // The entry points are nulled too, so the renderer cannot reach the second unit through
        // them.
        GlCaps.activeTexture = GlCaps.clientActiveTexture = nullptr;
        break;
    case CapSet::NoCompiledArrays:
        GlCaps.compiledArrays = false;
        // Both lock and unlock pointers are nulled along with the flag.
        GlCaps.lockArrays = nullptr;
        GlCaps.unlockArrays = nullptr;
        break;
    }
}

using Rgba = std::array<uint8_t, 4>;

// A texture of w x h pixels from a function of (x, y).
template <class F>
GLuint makeTexture(int w, int h, F pixel, GLenum target = GL_TEXTURE_2D) {
    // Pixels are packed row by row, y outer, four RGBA bytes each.
    std::vector<uint8_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba p = pixel(x, y);
            px.insert(px.end(), p.begin(), p.end());
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(target, t);
    // Without these the default minifying filter expects mipmaps, and a texture with only level 0
    // would not be complete.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    if (target == GL_TEXTURE_1D)
        glTexImage1D(target, 0, GL_RGBA, w, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    else
        glTexImage2D(target, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Unbinds so making a texture leaves nothing bound for the renderer to inherit.
    glBindTexture(target, 0);
    return t;
}
inline GLuint solidTexture(Rgba c) {
    return makeTexture(2, 2, [&](int, int) { return c; });
}

// A quad of side 2 at z = 0 facing +z, or (closed) a box of that front face and depth.
inline Object quadObject(bool closedBox = false) {
    Object o;
    o.asset.name = "QUAD";
    if (!closedBox) {
        // Corners run counter-clockwise seen from +z, split into triangles 0, 1, 2 and 0, 2, 3.
        o.asset.vertices = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        o.asset.faces = {0, 1, 2, 0, 2, 3};
        o.asset.vertexNormals.assign(4, Vec3{0, 0, 1});
    } else {
        for (int i = 0; i < 8; ++i)
            o.asset.vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 0.0f : -2.0f});
        // Twelve triangles, two per side, starting with the front face 4, 5, 7 and 4, 7, 6.
        o.asset.faces = {4, 5, 7, 4, 7, 6, 1, 0, 2, 1, 2, 3, 0, 4, 6, 0, 6, 2,
                   5, 1, 3, 5, 3, 7, 2, 6, 7, 2, 7, 3, 0, 1, 5, 0, 5, 4};
        for (const Vec3& v : o.asset.vertices) {
            // Normals point from the box centre (0, 0, -1) out through each corner: (1, 1, 0)
            // gives (1, 1, 1) / sqrt(3).
            Vec3 n = v - Vec3{0, 0, -1};
            vec3Normalize(n);
            o.asset.vertexNormals.push_back(n);
        }
    }
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    // Maps x and y from -1..1 to texture coordinates 0..1, so corner (-1, -1) gets (0, 0).
    for (const Vec3& v : o.asset.vertices) o.asset.texCoords.insert(o.asset.texCoords.end(), {(v.x + 1) / 2, (v.y + 1) / 2});
    o.asset.texCoordCount = o.asset.vertexCount;
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{0, 0, 1});
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    // The bounds cover the box's depth only when it is closed; the flat quad has none.
    o.asset.boundingCorners = boxCorners({-1, -1, closedBox ? -2.0f : 0.0f}, {1, 1, 0});
    o.asset.hasBounds = true;
    return o;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGlWindow(W, H);
        // Cleared before selectCaps so detection sees every extension the driver has.
        clearDisabledExtensions();
        selectCaps(CapSet::Full);
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // A 45 degree, 4:3 frustum from 1 to 50 units; objects 4 units ahead sit well inside.
        gluPerspective(45.0, 1.3333, 1.0, 50.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // GL_LEQUAL lets a later pass over the same triangles, at the same depth, still draw.
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_DEPTH_TEST);
        // Culling back faces with counter-clockwise fronts keeps the camera-facing side of the
        // quad and box.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glDisable(GL_FOG);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        clearTo(0, 0, 0);
    }
    void TearDown() override { clearDisabledExtensions(); }

    static void clearTo(float r, float g, float b) {
        glClearColor(r, g, b, 1);
        // The stencil buffer is cleared too, so nothing carries over from an earlier draw.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    static Rgba pixel(int x, int y) {
        Rgba p{};
        // glReadPixels counts y from the bottom of the window.
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    static std::vector<uint8_t> picture() {
        // W x H x 4 bytes, rows from bottom to top.
        std::vector<uint8_t> px(size_t(W) * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    static Matrix4 currentModelview() {
        Matrix4 m;
        glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
        return m;
    }
    // Draws the object under `modelview`, loaded into OpenGL as the scene pass does,
    // from the GL state OpenGL has now.
    static void drawUnder(Object& o, const Scene& scene, const Matrix4& modelview, int32_t frame = 0,
                          const LightTable& lights = {}) {
        // Push and pop keep the caller's modelview unchanged.
        glPushMatrix();
        glLoadMatrixf(modelview.m);
        // The frame view and draw item are both read from GL after the matrix is loaded, so they
        // match what OpenGL holds.
        drawObject(o, frameViewFromGl(scene, frame, frame), glprobe::itemFromGl(modelview, frame, lights));
        glPopMatrix();
    }
    // Draws the object 4 units in front of the camera.
    static void drawAhead(Object& o, const Scene& scene, int32_t frame = 0, const LightTable& lights = {}) {
        // The translation is multiplied onto the current modelview, moving the object 4 units down
        // -z.
        Matrix4 modelview = currentModelview();
        matrixTranslate(modelview, 0, 0, -4);
        drawUnder(o, scene, modelview, frame, lights);
    }
};
}  // namespace rendertest
