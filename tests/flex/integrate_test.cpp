// Spring and gravity forces, and the three integrators against the motion they
// should give.
#include <gtest/gtest.h>

#include <cmath>

#include "flex_fixture.h"

using namespace flextest;

namespace {

// A body alone in its scene, far from anything it could touch.
Scene lonely(const BodySettings& s) {
    Scene scene;
    scene.objects.push_back(tetrahedron("BODY", {0, 0, 0}, s));
    return scene;
}

}  // namespace

TEST(FlexForces, SpringsPullAlongTheirEdgesAndCancelInTotal) {
    struct Case {
        const char* what;
        float stiffness, edgeDamping, damping;
        Vec3 apexAt, apexVelocity;
        Vec3 forceOnOrigin;  // point 0: gravity and its springs
    } cases[] = {
        {"at rest lengths only gravity", 50, 0.5f, 0.2f, {0, 0, 1}, {0, 0, 0}, {0, 0, -20}},
        {"apex pulled up one unit", 50, 0, 0, {0, 0, 2}, {0, 0, 0}, {0, 0, -20 + 50}},
        {"apex squeezed to half", 50, 0, 0, {0, 0, 0.5f}, {0, 0, 0}, {0, 0, -20 - 25}},
        // The damping term is dot(d, dv) x edgeDamping / L along the unnormalised d: 2 x 0.5 / 2 x 2.
        {"apex leaving: edge damping resists", 50, 0.5f, 0, {0, 0, 2}, {0, 0, 1}, {0, 0, -20 + 50 + 1}},
        {"velocity damping acts on the moving point only", 0, 0, 3, {0, 0, 1}, {0, 0, 1}, {0, 0, -20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BodySettings s;
        s.stiffness = c.stiffness;
        s.edgeDamping = c.edgeDamping;
        s.damping = c.damping;
        s.mass = 2;
        Object o = tetrahedron("BODY", {0, 0, 0}, s);
        FlexBody& b = o.derived.flexBody;
        b.live.points[3] = c.apexAt;
        setVelocity(b, 3, c.apexVelocity);
        computeForces(b, 0);
        expectVecNear(forceOf(b, 0), c.forceOnOrigin, 1e-4f);
        // Springs pull both ends alike: what is left is gravity and the damping.
        Vec3 total{};
        for (size_t i = 0; i < 4; ++i) total = total + forceOf(b, i);
        expectVecNear(total, Vec3{0, 0, -80} - c.apexVelocity * c.damping, 1e-3f);
    }
}

TEST(FlexForces, StagesAreComputedOnTheirOwnPositions) {
    Object o = tetrahedron("BODY", {0, 0, 0});
    FlexBody& b = o.derived.flexBody;
    b.stages[1].points = b.live.points;
    b.stages[1].points[3] = {0, 0, 2};
    computeForces(b, 2);
    const Vec3 staged{b.stages[1].state[3], b.stages[1].state[4], b.stages[1].state[5]};
    expectVecNear(staged, {0, 0, -10 + 50}, 1e-4f);
    expectVecNear(forceOf(b, 0), {0, 0, 0}, 0.0f);  // the live state is untouched
}

TEST(FlexIntegrators, FreeFallMatchesEachMethod) {
    // Constant acceleration: the midpoint and Runge-Kutta steps are exact (the
    // Runge-Kutta weights add up to one step), Euler moves each step with the
    // velocity from before it.
    const float g = -10, h = 0.02f;
    const int n = 50;
    const double t = double(n) * h;
    struct Case {
        int32_t method;
        double drop;
    } cases[] = {
        {FlexEuler, 0.5 * g * h * h * n * (n - 1)},
        {FlexMidpoint, 0.5 * g * t * t},
        {FlexRungeKutta, 0.5 * g * t * t},
        {7, 0.5 * g * t * t},  // unknown methods take the Runge-Kutta step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        Scene scene = lonely({});
        for (int k = 0; k < n; ++k) flexStep(scene, 0, 1, h, c.method);
        const FlexBody& b = scene.objects[0].derived.flexBody;
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(b.live.points[i].z - (i == 3 ? 1.0 : 0.0), c.drop, 1e-4);
            EXPECT_NEAR(velocityOf(b, i).z, g * t, 1e-4);
        }
        EXPECT_EQ(b.stepAttempts, 1);
        EXPECT_EQ(b.stepContacts, 0);
    }
}

TEST(FlexIntegrators, RungeKuttaFollowsDampedFall) {
    // m v' = m g - c v: v(t) = (m g / c)(1 - exp(-c t / m)).
    BodySettings s;
    s.damping = 4;
    s.mass = 2;
    Scene scene = lonely(s);
    const double h = 0.02;
    for (int k = 0; k < 100; ++k) flexStep(scene, 0, 1, float(h), FlexRungeKutta);
    const double t = 100 * h, m = 2, c = 4, g = -10;
    const double v = m * g / c * (1 - std::exp(-c * t / m));
    const double drop = m * g / c * (t - m / c * (1 - std::exp(-c * t / m)));
    EXPECT_NEAR(velocityOf(scene.objects[0].derived.flexBody, 0).z, v, 1e-4);
    EXPECT_NEAR(scene.objects[0].derived.flexBody.live.points[0].z, drop, 1e-4);
}

TEST(FlexIntegrators, EulerStageReadsTheSourceStage) {
    Object o = tetrahedron("BODY", {0, 0, 0});
    FlexBody& b = o.derived.flexBody;
    for (FlexState& st : b.stages) st.points = b.live.points;
    setVelocity(b, 0, {1, 0, 0});
    b.stages[0].state[0 * 6 + 1] = 2;  // stage 1: velocity (0, 2, 0), force (0, 0, 4)
    b.stages[0].state[0 * 6 + 5] = 4;
    eulerStage(b, 1, 2, 0.5f);
    const FlexState& to = b.stages[1];
    expectVecNear({to.state[0], to.state[1], to.state[2]}, {1, 0, 2}, 1e-6f);  // live velocity + stage-1 force
    expectVecNear(to.points[0], {0, 1, 0}, 1e-6f);                            // live position + stage-1 velocity
    // Within one stage the position still moves with the velocity from before the step.
    eulerStage(b, 0, 0, 0.5f);
    expectVecNear(b.live.points[0], {0.5f, 0, 0}, 1e-6f);
}

TEST(FlexIntegrators, ZeroOrNegativeMassNeverMoves) {
    for (float mass : {0.0f, -3.0f}) {
        SCOPED_TRACE(mass);
        BodySettings s;
        s.mass = mass;
        Scene scene = lonely(s);
        // Resting on a box as well, so that it keeps finding contacts.
        scene.objects.push_back(boxCollider("FLOOR", {-5, -5, -1}, {5, 5, 0.05f}));
        const std::vector<Vec3> before = scene.objects[0].derived.flexBody.live.points;
        for (int k = 0; k < 40; ++k) flexStep(scene, 0, 1, 0.02f, FlexRungeKutta);
        EXPECT_TRUE(samePoints(scene.objects[0].derived.flexBody.live.points, before));
        EXPECT_GT(scene.objects[0].derived.flexBody.stepContacts, 0);
    }
}

TEST(FlexForces, SplitCornersShareTheirSprings) {
    Object o = splitCube({0, 0, 0});
    FlexBody& b = o.derived.flexBody;
    ASSERT_EQ(b.controlPointCount, 36);
    // Lift the corner (1, 1, 1): every point of it gets the same pull, which is
    // all of that corner's springs together.
    std::vector<size_t> corner;
    for (size_t i = 0; i < 36; ++i)
        if (b.live.points[i].x == 1 && b.live.points[i].y == 1 && b.live.points[i].z == 1) corner.push_back(i);
    ASSERT_GE(corner.size(), 3u);
    for (size_t i : corner) b.live.points[i].z = 1.5f;
    computeForces(b, 0);
    const Vec3 pull = forceOf(b, corner[0]);
    EXPECT_LT(pull.z, -10.0f);  // springs pull it back down, beyond its weight
    for (size_t i : corner) expectVecNear(forceOf(b, i), pull, 0.0f);
}
