// Vector, quaternion and matrix helpers, the segment/triangle test and rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "render/vecmath.h"

namespace {

void expectVec(const Vec3& v, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void expectQuat(const Quaternion& q, float w, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(q.w, w, tol);
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
}

}  // namespace

TEST(Vec3Ops, NormalizeScalesToUnitLengthAndLeavesZeroAtZero) {
    Vec3 v = vec3Set(3, 4, 0);
    vec3Normalize(v);
    expectVec(v, 0.6f, 0.8f, 0.0f);
    Vec3 zero = vec3Set(0, 0, 0);
    vec3Normalize(zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    EXPECT_FALSE(std::isnan(zero.x));
}

TEST(Vec3Ops, CrossDotLengthReflect) {
    expectVec(vec3Cross(vec3Set(1, 0, 0), vec3Set(0, 1, 0)), 0, 0, 1);
    expectVec(vec3Cross(vec3Set(1, 2, 3), vec3Set(4, 5, 6)), -3, 6, -3);
    EXPECT_FLOAT_EQ(vec3Dot(vec3Set(1, 2, 3), vec3Set(4, 5, 6)), 32.0f);
    EXPECT_FLOAT_EQ(vec3Length(vec3Set(2, 3, 6)), 7.0f);
    EXPECT_FLOAT_EQ(vec3LengthSquared(vec3Set(2, 3, 6)), 49.0f);
    Vec3 s = vec3Set(1, -2, 3);
    vec3Scale(s, -2.0f);
    expectVec(s, -2, 4, -6);
    // A ray going down and right bounces off the floor going up and right.
    expectVec(vec3Reflect(vec3Set(0, 1, 0), vec3Set(1, -1, 0)), 1, 1, 0);
}

TEST(Vec3Ops, EqualityIsExactAndSameVertexAcceptsTheSameIndex) {
    Vec3 pts[3] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3.0000002f}};
    EXPECT_TRUE(vec3Equal(pts[0], pts[1]));
    EXPECT_FALSE(vec3Equal(pts[0], pts[2]));
    EXPECT_TRUE(sameVertex(pts, 0, 1));
    EXPECT_TRUE(sameVertex(pts, 2, 2));
    EXPECT_FALSE(sameVertex(pts, 1, 2));
}

TEST(QuaternionOps, ConjugateDotAndMatrixLayout) {
    expectQuat(quatConjugate({0.5f, 0.1f, -0.2f, 0.3f}), 0.5f, -0.1f, 0.2f, -0.3f);
    EXPECT_FLOAT_EQ(quatDot({1, 2, 3, 4}, {5, 6, 7, 8}), 70.0f);

    // A quarter turn about z: the off-diagonal signs show the layout handed to
    // glMultMatrixf (m[1] = xy2 - wz2, m[4] = xy2 + wz2).
    float h = std::sqrt(0.5f);
    Matrix4 m = quatToMatrix({h, 0, 0, h});
    const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected[i], 1e-6f) << "element " << i;

    // A general quaternion: m[2] = xz2 + wy2, m[6] = yz2 - wx2, m[9] = yz2 + wx2.
    Matrix4 g = quatToMatrix({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_NEAR(g.m[2], 1.0f, 1e-6f);
    EXPECT_NEAR(g.m[6], 0.0f, 1e-6f);
    EXPECT_NEAR(g.m[9], 1.0f, 1e-6f);
    EXPECT_NEAR(g.m[0], 0.0f, 1e-6f);
}

TEST(QuaternionOps, SlerpCases) {
    float h = std::sqrt(0.5f);
    Quaternion id{1, 0, 0, 0};
    Quaternion quarterZ{h, 0, 0, h};

    // Halfway between identity and a quarter turn is an eighth turn.
    expectQuat(quatSlerp(id, quarterZ, 0, 0.5f), std::cos(std::numbers::pi_v<float> / 8), 0, 0, std::sin(std::numbers::pi_v<float> / 8));
    expectQuat(quatSlerp(id, quarterZ, 0, 0.0f), 1, 0, 0, 0);
    expectQuat(quatSlerp(id, quarterZ, 0, 1.0f), h, 0, 0, h);

    // Equal and opposite inputs blend with linear weights instead of dividing by sin(0).
    expectQuat(quatSlerp(quarterZ, quarterZ, 0, 0.3f), h, 0, 0, h);
    Quaternion q = quatSlerp(id, {-1, 0, 0, 0}, 0, 0.25f);
    expectQuat(q, 0.5f, 0, 0, 0);

    // No hemisphere flip: dot -0.5 takes the long way, 120 degrees apart, so the
    // halfway weights are both sin(60)/sin(120) = 1 and the result is a + b.
    Quaternion far{-0.5f, 0, 0, std::sqrt(0.75f)};
    expectQuat(quatSlerp(id, far, 0, 0.5f), 0.5f, 0, 0, std::sqrt(0.75f));

    // One spin adds half a turn of the 4D angle: at t = 1 the result is -b.
    expectQuat(quatSlerp(id, quarterZ, 1.0f, 1.0f), -h, 0, 0, -h, 1e-5f);
}

TEST(MatrixOps, TransposeAndTransformPointApplyAGlMatrix) {
    // Column-major translation by (1, 2, 3) combined with a scale of 2 on x.
    Matrix4 gl;
    gl.m[0] = 2;
    gl.m[12] = 1;
    gl.m[13] = 2;
    gl.m[14] = 3;
    Matrix4 t = matrixTranspose(gl);
    EXPECT_EQ(t.m[3], 1.0f);
    EXPECT_EQ(t.m[7], 2.0f);
    EXPECT_EQ(t.m[11], 3.0f);
    EXPECT_EQ(matrixTranspose(t).m[12], 1.0f);
    expectVec(transformPoint(vec3Set(1, 1, 1), t), 3, 3, 4);
}

TEST(SegmentTriangle, HitsMissesAndCulling) {
    // Triangle in the z = 0 plane, facing +z (counter-clockwise seen from +z).
    Vec3 c0{0, 0, 0}, c1{1, 0, 0}, c2{0, 1, 0};
    struct Case {
        const char* what;
        Vec3 origin, dir;
        bool cull;
        bool hit;
        float t;
    };
    const Case cases[] = {
        {"down through the face", {0.25f, 0.25f, 1}, {0, 0, -2}, false, true, 0.5f},
        {"down through the face, front face with culling", {0.25f, 0.25f, 1}, {0, 0, -2}, true, true, 0.5f},
        {"up through the back, culled", {0.25f, 0.25f, -1}, {0, 0, 2}, true, false, 0},
        {"up through the back, not culled", {0.25f, 0.25f, -1}, {0, 0, 2}, false, true, 0.5f},
        {"outside the edge u + v > 1", {0.8f, 0.8f, 1}, {0, 0, -2}, false, false, 0},
        {"outside u < 0", {-0.1f, 0.5f, 1}, {0, 0, -2}, false, false, 0},
        {"segment ends before the plane", {0.25f, 0.25f, 1}, {0, 0, -0.5f}, false, false, 0},
        {"plane behind the origin", {0.25f, 0.25f, -1}, {0, 0, -2}, false, false, 0},
        {"parallel to the plane", {0.25f, 0.25f, 1}, {1, 0, 0}, false, false, 0},
        {"reaches the plane exactly at its end", {0.25f, 0.25f, 1}, {0, 0, -1}, false, true, 1.0f},
    };
    for (const Case& c : cases) {
        float t = -7;
        Vec3 n;
        bool hit = segmentHitsTriangle(c.origin, c.dir, c0, c1, c2, t, n, c.cull, false);
        EXPECT_EQ(hit, c.hit) << c.what;
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-6f) << c.what;
        }
    }

    // The normal is the raw cross product unless normalisation is asked for.
    Vec3 big0{0, 0, 0}, big1{4, 0, 0}, big2{0, 4, 0};
    float t;
    Vec3 n;
    ASSERT_TRUE(segmentHitsTriangle({1, 1, 1}, {0, 0, -2}, big0, big1, big2, t, n, false, false));
    expectVec(n, 0, 0, 16);
    ASSERT_TRUE(segmentHitsTriangle({1, 1, 1}, {0, 0, -2}, big0, big1, big2, t, n, false, true));
    expectVec(n, 0, 0, 1);
}
