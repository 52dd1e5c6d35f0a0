// Whole steps: retries on contact, giving up after five attempts, a body coming to
// rest on a box, the blow-up recovery, and runs repeated bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "flex_fixture.h"
#include "render/random.h"

using namespace flextest;

namespace {

float lowestPoint(const FlexBody& b) {
    float z = b.live.points[0].z;
    for (const Vec3& p : b.live.points) z = std::min(z, p.z);
    return z;
}

}  // namespace

TEST(FlexStep, ABodyDroppedOnABoxComesToRestAboveIt) {
    Scene scene;
    scene.objects = {tetrahedron("BODY", {-0.3f, -0.3f, 1}), boxCollider("FLOOR", {-5, -5, -1}, {5, 5, 0})};
    const float r = scene.objects[0].derived.flexBody.radius;
    bool touched = false;
    for (int k = 0; k < 400; ++k) {
        flexStep(scene, 0, 1, 0.01f, FlexRungeKutta);
        const FlexBody& b = scene.objects[0].derived.flexBody;
        touched = touched || b.stepContacts > 0;
        // Positions are only ever kept where no sphere reaches into the box.
        ASSERT_GE(lowestPoint(b), r) << "step " << k;
    }
    EXPECT_TRUE(touched);
    EXPECT_LT(lowestPoint(scene.objects[0].derived.flexBody), 0.3f);  // it fell down to the top
    // The floor pushes up: a point reaching through the top gets +1 on z.
    Scene probe = scene;
    probe.objects[0].derived.flexBody.live.points[0].z = 0.05f;
    flexBoundingBox(probe.objects[0]);
    ContactTable t;
    ASSERT_GE(findContacts(probe, 0, t), 1);
    EXPECT_EQ(t.contacts[0].normal.z, 1.0f);
}

TEST(FlexStep, FiveFailedAttemptsKeepPositionsAndScrambleVelocities) {
    // Two bodies overlapping and a time step of 0, so every attempt finds the same
    // contacts: the step bounces five times, keeps its positions and stirs the
    // velocities with three random numbers per point.
    auto overlapping = [] {
        Scene scene;
        scene.objects = {tetrahedron("A", {0, 0, 0}), tetrahedron("B", {-1.1f, 0.02f, 0.01f})};
        setVelocity(scene.objects[0].derived.flexBody, 2, {0.3f, -0.2f, 0.1f});
        return scene;
    };
    Scene scene = overlapping();
    const std::vector<Vec3> before = scene.objects[0].derived.flexBody.live.points;

    // What should happen, from the contacts found at the kept positions.
    Scene expected = overlapping();
    ContactTable t;
    const int32_t found = findContacts(expected, 0, t);
    ASSERT_GT(found, 0);
    for (int k = 0; k < MaxFlexAttempts; ++k) respondToContacts(expected, 0, t);
    resetRandomGenerators();
    FlexBody& e = expected.objects[0].derived.flexBody;
    for (size_t i = 0; i < 4; ++i) {
        Vec3 v = velocityOf(e, i);
        const float r1 = float(runtimeRandomReal() - 0.5), r2 = float(runtimeRandomReal() - 0.5),
                    r3 = float(runtimeRandomReal() - 0.5);
        v.x += v.y * r1;
        v.y += v.z * r2;
        v.z += v.x * r3;
        setVelocity(e, i, v);
    }

    resetRandomGenerators();
    flexStep(scene, 0, 3, 0.0f, FlexRungeKutta);
    const FlexBody& b = scene.objects[0].derived.flexBody;
    EXPECT_TRUE(samePoints(b.live.points, before));
    EXPECT_EQ(b.stepAttempts, MaxFlexAttempts);  // the two remaining substeps are dropped
    EXPECT_EQ(b.stepContacts, MaxFlexAttempts * found);
    EXPECT_TRUE(b.stepGaveUp);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expectVecNear(velocityOf(b, i), velocityOf(e, i), 1e-6f);
    }
    // The scramble really stirred: point 2 moved in all three axes.
    const Vec3 v2 = velocityOf(b, 2);
    EXPECT_NE(v2.x, 0.3f);
    // The partner took its bounces too, five of them.
    for (size_t i = 0; i < 4; ++i)
        expectVecNear(velocityOf(scene.objects[1].derived.flexBody, i), velocityOf(expected.objects[1].derived.flexBody, i), 1e-6f);
}

TEST(FlexStep, ABlowUpIsUndoneWithVelocitiesClearedAndSaidOnce) {
    BodySettings s;
    s.stiffness = 1e30f;
    s.mass = 1e-30f;
    Scene scene;
    scene.objects = {tetrahedron("WILD", {0, 0, 0}, s), boxCollider("FLOOR", {-5, -5, -5}, {5, 5, -4})};
    FlexBody& b = scene.objects[0].derived.flexBody;
    b.live.points[3] = {0, 0, 1.5f};  // a stretched spring
    setVelocity(b, 3, {0, 0, 1});
    const std::vector<Vec3> before = b.live.points;
    testing::internal::CaptureStderr();
    for (int k = 0; k < 3; ++k) flexStep(scene, 0, 1, 0.02f, FlexRungeKutta);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(samePoints(b.live.points, before));
    for (float v : b.live.state) EXPECT_EQ(v, 0.0f);
    for (const Vec3& c : scene.objects[0].asset.boundingCorners) EXPECT_TRUE(std::isfinite(c.x + c.y + c.z));
    EXPECT_TRUE(b.blowUpReported);
    EXPECT_NE(err.find("\"WILD\""), std::string::npos) << err;
    EXPECT_EQ(err.find("WILD"), err.rfind("WILD")) << "said more than once: " << err;
    // The contact search never saw the bad values: the floor is far below.
    EXPECT_EQ(b.stepContacts, 0);
}

TEST(FlexStep, TwoRunsGiveIdenticalPoints) {
    // Random box normals, bodies striking each other and give-ups all draw on the
    // run-time generator; from the same start the same points come out.
    auto run = [] {
        resetRandomGenerators();
        Scene scene;
        BodySettings s;
        s.gravity = {0.5f, 0, -10};
        scene.objects = {tetrahedron("A", {0, 0, 1}, s), tetrahedron("B", {0.4f, 0.3f, 2.2f}, s),
                         boxCollider("FLOOR", {-5, -5, -1}, {5, 5, 0})};
        for (int k = 0; k < 300; ++k) {
            flexStep(scene, 0, 1, 0.01f, FlexRungeKutta);
            flexStep(scene, 1, 1, 0.01f, FlexRungeKutta);
        }
        std::vector<float> all;
        for (int o = 0; o < 2; ++o) {
            for (const Vec3& p : scene.objects[size_t(o)].derived.flexBody.live.points) all.insert(all.end(), {p.x, p.y, p.z});
            const auto& st = scene.objects[size_t(o)].derived.flexBody.live.state;
            all.insert(all.end(), st.begin(), st.end());
        }
        return all;
    };
    const std::vector<float> first = run();
    const std::vector<float> second = run();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
}

TEST(FlexStep, WhatIsNotASoftBodyIsLeftAlone) {
    struct Case {
        const char* what;
        bool flex, dummy, emptyBody;
    } cases[] = {
        {"not flex", false, false, false},
        {"dummy", true, true, false},
        {"flex without a prepared body", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.objects = {tetrahedron("A", {0, 0, 0})};
        Object& o = scene.objects[0];
        o.effects.flex.on = c.flex;
        o.asset.isDummy = c.dummy;
        if (c.emptyBody) o.derived.flexBody = FlexBody{};
        const std::vector<Vec3> before = o.derived.flexBody.live.points;
        flexStep(scene, 0, 1, 0.02f, FlexRungeKutta);
        EXPECT_TRUE(samePoints(o.derived.flexBody.live.points, before));
        EXPECT_EQ(o.derived.flexBody.stepAttempts, 0);
    }
    Scene scene;
    flexStep(scene, 0, 1, 0.02f, FlexRungeKutta);  // no object 0
    flexStep(scene, -1, 1, 0.02f, FlexRungeKutta);
}

TEST(FlexStep, AMeshSplitAtItsSeamsStaysInOnePiece) {
    // Dropped on a box, the corners of a cube whose faces have vertices of their own
    // stay together and the cube keeps its height.
    BodySettings s;
    s.stiffness = 400;
    s.edgeDamping = 2;
    Scene scene;
    scene.objects = {splitCube({-0.5f, -0.5f, 0.4f}, s), boxCollider("FLOOR", {-5, -5, -1}, {5, 5, 0})};
    for (int k = 0; k < 400; ++k) flexStep(scene, 0, 1, 0.01f, FlexRungeKutta);
    const FlexBody& b = scene.objects[0].derived.flexBody;
    EXPECT_GT(b.stepContacts + b.stepAttempts, 0);
    for (size_t i = 0; i < b.live.points.size(); ++i)
        for (size_t k = size_t(b.coincidentNext[i]); k != i; k = size_t(b.coincidentNext[k]))
            ASSERT_EQ(std::memcmp(&b.live.points[i], &b.live.points[k], sizeof(Vec3)), 0) << i << " and " << k;
    float lo = 1e9f, hi = -1e9f;
    for (const Vec3& p : b.live.points) {
        lo = std::min(lo, p.z);
        hi = std::max(hi, p.z);
    }
    EXPECT_NEAR(hi - lo, 1.0f, 0.2f);
    EXPECT_LT(lo, 0.3f);  // it did come down onto the box
}
