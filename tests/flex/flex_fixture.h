// Shared by the soft-body tests: a tetrahedron made a soft body where the test puts
// it, box colliders, and reading a body's velocities.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/edge_list.h"
#include "render/flex_contacts.h"
#include "render/flex_mesh.h"
#include "render/flex_step.h"
#include "render/scene.h"

namespace flextest {

struct BodySettings {
    float stiffness = 50.0f;
    float edgeDamping = 0.5f;
    float bounce = 1.5f;  // the FLEX value; the body keeps a third of it
    float mass = 1.0f;
    float damping = 0.0f;
    Vec3 gravity{0, 0, -10};
    float radius = 0.1f;
};

// A unit tetrahedron with its right-angled corner at `at`, wound outwards, as a soft
// body with three curve points per edge.
inline Object tetrahedron(const std::string& name, Vec3 at, const BodySettings& s = {}) {
    Object o;
    o.asset.name = name;
    o.asset.vertices = {at, at + Vec3{1, 0, 0}, at + Vec3{0, 1, 0}, at + Vec3{0, 0, 1}};
    o.asset.vertexCount = 4;
    o.asset.faces = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    o.asset.faceCount = 4;
    o.asset.faceFlags.assign(4, 0);
    o.asset.texCoords.assign(8, 0.0f);
    o.asset.vertexNormals.assign(4, Vec3{});
    o.asset.faceNormals.assign(4, Vec3{});
    const Vec3 centre = at + Vec3{0.25f, 0.25f, 0.25f};
    for (size_t i = 0; i < 4; ++i) {
        Vec3 n = o.asset.vertices[i] - centre;
        vec3Normalize(n);
        o.asset.vertexNormals[i] = n;
    }
    o.effects.flex.on = true;
    EXPECT_EQ(buildEdgeList(o), EdgeListStatus::Built);
    EXPECT_EQ(prepareFlex(o, FlexSettings{s.stiffness, s.edgeDamping, s.bounce, s.mass, s.damping, s.radius, 0.8f, 3, s.gravity}),
              FlexStatus::Ready);
    return o;
}

// A unit cube at `at` whose twelve triangles each have three vertices of their own,
// as meshes split at their seams come from modellers: every corner is a ring of
// control points at one position.
inline Object splitCube(Vec3 at, const BodySettings& s = {}) {
    const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    const int32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    Object o;
    o.asset.name = "CUBE";
    for (const auto& q : quads)
        for (int32_t k : {q[0], q[1], q[2], q[0], q[2], q[3]}) {
            o.asset.faces.push_back(int32_t(o.asset.vertices.size()));
            o.asset.vertices.push_back(c[k] + at);
            Vec3 n = c[k] - Vec3{0.5f, 0.5f, 0.5f};
            vec3Normalize(n);
            o.asset.vertexNormals.push_back(n);
        }
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{});
    o.asset.texCoords.assign(size_t(o.asset.vertexCount) * 2, 0.0f);
    o.effects.flex.on = true;
    EXPECT_EQ(buildEdgeList(o), EdgeListStatus::Built);
    EXPECT_EQ(prepareFlex(o, FlexSettings{s.stiffness, s.edgeDamping, s.bounce, s.mass, s.damping, s.radius, 0.8f, 3, s.gravity}),
              FlexStatus::Ready);
    return o;
}

// A plain object that collides with soft bodies by its box lo..hi.
inline Object boxCollider(const std::string& name, Vec3 lo, Vec3 hi) {
    Object o;
    o.asset.name = name;
    o.asset.vertices = {lo, hi, Vec3{lo.x, hi.y, lo.z}};
    o.asset.vertexCount = 3;
    o.asset.faces = {0, 1, 2};
    o.asset.faceCount = 1;
    o.asset.vertexNormals.assign(3, Vec3{0, 0, 1});
    o.asset.boundingCorners = boxCorners(lo, hi);
    o.asset.hasBounds = true;
    return o;
}

inline Vec3 velocityOf(const FlexBody& b, size_t i) {
    return {b.live.state[i * 6], b.live.state[i * 6 + 1], b.live.state[i * 6 + 2]};
}
inline void setVelocity(FlexBody& b, size_t i, Vec3 v) {
    b.live.state[i * 6] = v.x;
    b.live.state[i * 6 + 1] = v.y;
    b.live.state[i * 6 + 2] = v.z;
}
inline Vec3 forceOf(const FlexBody& b, size_t i) {
    return {b.live.state[i * 6 + 3], b.live.state[i * 6 + 4], b.live.state[i * 6 + 5]};
}

// The same points bit for bit.
inline bool samePoints(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0);
}

inline void expectVecNear(Vec3 got, Vec3 want, float tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace flextest
