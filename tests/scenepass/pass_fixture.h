// Shared by the scene pass tests: a GL window with a perspective projection, scenes
// and objects built by hand, and small matrix arithmetic to state expectations.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/graphics.h"
#include "draw_recorder.h"
#include "render/camera.h"
#include "render/scene_pass.h"
#include "test_support.h"

namespace passtest {
constexpr int W = 64, H = 64;

// Column-major product a × b: element (row, c) sits at m[c * 4 + row], and each sum is built in
// double before rounding to float. multiply(translation(t), scaling(s)) therefore scales a point
// first and then moves it by t.
inline Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += double(a.m[k * 4 + row]) * b.m[c * 4 + k];
            r.m[c * 4 + row] = float(s);
        }
    return r;
}
// Only the translation column m[12..14] is written; every other entry stays as a default Matrix4
// holds it, which the tests compare against as identity.
inline Matrix4 translation(Vec3 t) {
    Matrix4 m;
    m.m[12] = t.x, m.m[13] = t.y, m.m[14] = t.z;
    return m;
}
inline Matrix4 scaling(Vec3 s) {
    Matrix4 m;
    m.m[0] = s.x, m.m[5] = s.y, m.m[10] = s.z;
    return m;
}
// The matrix is transposed for transformPoint so that apply(m, p) matches what GL does with m
// loaded as the modelview. The light-position check in pass_test depends on this.
inline Vec3 apply(const Matrix4& m, Vec3 p) { return transformPoint(p, matrixTranspose(m)); }
// Reads the top of the named GL stack, for example GL_TEXTURE_MATRIX. It needs the context that
// SetUp makes current.
inline Matrix4 currentMatrix(GLenum which) {
    Matrix4 m;
    glGetFloatv(which, m.m);
    return m;
}

// The tolerance is absolute and applies to each element on its own; in the failure message,
// elements 12 to 14 are the translation.
inline void expectMatrixNear(const Matrix4& got, const Matrix4& want, float tol = 1e-4f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got.m[i], want.m[i], tol) << "element " << i;
}
inline void expectVecNear(Vec3 got, Vec3 want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Order matters here: the key count is given to trackInit up front, all keys are added, and only
// then are tangents derived from them.
inline void keys(KeyTrack& t, std::initializer_list<std::pair<int32_t, Vec3>> k) {
    trackInit(t, int32_t(k.size()));
    for (const auto& [f, v] : k) trackAddKey(t, f, 0.5f, v.x, v.y, v.z);
    trackDeriveTangents(t);
}
// Makes a rotation track with exactly one key, q, at frame 0.
inline void rotationKey(RotationTrack& t, Quaternion q) {
    rotationTrackInit(t, 1);
    rotationTrackAddKey(t, 0, q);
}

// A unit box of one triangle with bounds (0, 0, 0) .. (1, 1, 1).
inline Object box(const std::string& name) {
    // There is a single triangle but the bounds are the full unit box. The arrays match the
    // counts: 3 vertices, one face, and 6 texture floats, which is two per vertex.
    Object o;
    o.asset.name = name;
    o.asset.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}};
    o.asset.vertexCount = 3;
    o.asset.faces = {0, 1, 2};
    o.asset.faceCount = 1;
    o.asset.vertexNormals.assign(3, Vec3{0, 0, 1});
    o.asset.faceNormals.assign(1, Vec3{0, 0, 1});
    o.asset.faceFlags.assign(1, 7);
    o.asset.texCoords.assign(6, 0.0f);
    o.asset.texCoordCount = 3;
    o.asset.boundingCorners = boxCorners({0, 0, 0}, {1, 1, 1});
    o.asset.hasBounds = true;
    return o;
}

// A camera on the -y axis at distance d looking at the origin (z up).
inline Camera camera(float d = 10.0f) {
    Camera c;
    c.name = "CAM";
    c.position = {0, -d, 0};
    c.target = {0, 0, 0};
    return c;
}

class ScenePass : public ::testing::Test {
protected:
    // Every test starts from this GL state, because the window may be shared: a 60° field of view
    // with aspect 1 (W equals H), blending, fog and lighting off, culling and depth writes on, and
    // the colour white. drawCalls is cleared so that no earlier test's records are left behind.
    void SetUp() override {
        ensureGlWindow(W, H);
        GlCaps = GlCapsRecord{};
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(60.0, 1.0, 0.1, 1000.0);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_BLEND);
        glDisable(GL_FOG);
        glDisable(GL_LIGHTING);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glBlendFunc(GL_ONE, GL_ZERO);
        glColor4f(1, 1, 1, 1);
        drawCalls().clear();
    }
    // The matrix the active camera alone gives (the pass starts from identity).
    static Matrix4 cameraMatrix(const Scene& scene, int32_t frame) {
        // With no active camera the expectation is identity. The :: prefix calls the free
        // cameraMatrix, not this static member.
        const Camera* cam = activeCamera(scene);
        return cam ? ::cameraMatrix(placeCamera(*cam, frame)) : Matrix4{};
    }
};
}  // namespace passtest
