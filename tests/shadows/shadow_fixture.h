// A small window for the shadow tests: a white unlit wall at y = 5 facing a camera on
// the -y axis (screen x is world x, screen y is world z), casters built in place with
// their edge lists, and readers for colour and stencil pixels.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/graphics.h"
#include "render/edge_list.h"
#include "render/scene_pass.h"
#include "render/shadows.h"
#include "test_support.h"

namespace shadowtest {
constexpr int W = 100, H = 100;

// Fills what the renderer reads from a mesh: normals, texture coordinates, flags,
// bounds and the edge list.
inline void finishMesh(Object& o) {
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    o.asset.faceNormals.clear();
    for (int32_t f = 0; f < o.asset.faceCount; ++f) {
        const Vec3& a = o.asset.vertices[size_t(o.asset.faces[size_t(f) * 3])];
        o.asset.faceNormals.push_back(vec3Cross(o.asset.vertices[size_t(o.asset.faces[size_t(f) * 3 + 1])] - a,
                                          o.asset.vertices[size_t(o.asset.faces[size_t(f) * 3 + 2])] - a));
    }
    o.asset.vertexNormals.assign(o.asset.vertices.size(), Vec3{0, -1, 0});
    o.asset.texCoords.assign(o.asset.vertices.size() * 2, 0.0f);
    o.asset.texCoordCount = o.asset.vertexCount;
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    Vec3 lo = o.asset.vertices[0], hi = o.asset.vertices[0];
    for (const Vec3& v : o.asset.vertices) {
        lo = {std::fmin(lo.x, v.x), std::fmin(lo.y, v.y), std::fmin(lo.z, v.z)};
        hi = {std::fmax(hi.x, v.x), std::fmax(hi.y, v.y), std::fmax(hi.z, v.z)};
    }
    o.asset.boundingCorners = boxCorners(lo, hi);
    o.asset.hasBounds = true;
    o.derived.frustumTest = true;
    EXPECT_EQ(buildEdgeList(o), EdgeListStatus::Built);
}

// A closed box of 12 triangles, wound counter-clockwise seen from outside.
inline Object boxCaster(const std::string& name, Vec3 centre, float half) {
    Object o;
    o.asset.name = name;
    o.effects.castsShadow = true;
    for (int i = 0; i < 8; ++i)
        o.asset.vertices.push_back(centre + Vec3{i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half});
    const int quads[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& q : quads)
        for (const auto& t : {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}}) {
            const Vec3 a = o.asset.vertices[size_t(t[0])], b = o.asset.vertices[size_t(t[1])], c = o.asset.vertices[size_t(t[2])];
            const Vec3 out = (a + b + c) * (1.0f / 3.0f) - centre;
            const bool outward = vec3Dot(vec3Cross(b - a, c - a), out) > 0;
            o.asset.faces.insert(o.asset.faces.end(), {t[0], outward ? t[1] : t[2], outward ? t[2] : t[1]});
        }
    finishMesh(o);
    return o;
}

// A square of two triangles in the plane y = `y`, seen from -y when `towardCamera`
// and from +y otherwise: four open edges.
inline Object squareCaster(float y, float half, bool towardCamera) {
    Object o;
    o.asset.name = "SQUARE";
    o.effects.castsShadow = true;
    o.asset.vertices = {{-half, y, -half}, {half, y, -half}, {half, y, half}, {-half, y, half}};
    o.asset.faces = towardCamera ? std::vector<int32_t>{0, 1, 2, 0, 2, 3} : std::vector<int32_t>{0, 2, 1, 0, 3, 2};
    finishMesh(o);
    return o;
}

// The wall everything throws its shadow on: white wherever nothing covers it.
inline Object wall() {
    Object o;
    o.asset.name = "WALL";
    o.asset.vertices = {{-20, 5, -20}, {20, 5, -20}, {20, 5, 20}, {-20, 5, 20}};
    o.asset.faces = {0, 1, 2, 0, 2, 3};
    finishMesh(o);
    o.derived.frustumTest = false;
    return o;
}

inline Light light(const std::string& name, Vec3 position) {
    Light l;
    l.name = name;
    l.position = position;
    l.colour = {1, 1, 1};
    l.glowSize = 0.0f;  // no glow over the pictures
    return l;
}

// Unlit (the wall draws white), camera at (0, -10, 0) looking at the origin.
inline Scene shadowScene(float strength) {
    Scene scene;
    scene.name = "SHADOWS";
    scene.ambientOn = false;
    scene.shadow = true;
    scene.shadowStrength = strength;
    Camera cam;
    cam.name = "CAM";
    cam.position = {0, -10, 0};
    cam.target = {0, 0, 0};
    scene.cameras.push_back(cam);
    scene.objects.push_back(wall());
    return scene;
}

class Shadows : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGlWindow(W, H);
        GlCaps = GlCapsRecord{};
        prepare();
    }

public:
    // The player's standing state and projection, and a cleared frame (stencil too,
    // as the timeline's CLEAR leaves it).
    static void prepare() {
        glViewport(0, 0, W, H);
        glDisable(GL_SCISSOR_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, double(W) / H, 0.1, 1000.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glDisable(GL_STENCIL_TEST);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 1);
        glClearStencil(0);
        glStencilMask(~0u);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // The window pixel of a scene point under the matrices the scene pass left.
    static std::array<int, 2> pixelOf(Vec3 p) {
        GLdouble mv[16], pr[16], x = 0, y = 0, z = 0;
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        gluProject(p.x, p.y, p.z, mv, pr, vp, &x, &y, &z);
        return {int(std::floor(x)), int(std::floor(y))};
    }
    // The red channel of the wall at scene point p (the wall is grey: r = g = b).
    static int wallAt(Vec3 p) {
        const auto px = pixelOf(p);
        return readBackBuffer(px[0], px[1], 1, 1)[0];
    }
    static std::vector<uint8_t> stencil() {
        std::vector<uint8_t> s(size_t(W) * H);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, s.data());
        return s;
    }
};
}  // namespace shadowtest
