// Position and rotation key tracks: construction, tangents and evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "render/keytrack.h"

namespace {

// A track of scalar keys (x only) at the given frames, tangents derived.
KeyTrack scalarTrack(std::initializer_list<std::pair<int32_t, float>> keys, float tangentScale = 0.5f) {
    KeyTrack t;
    trackInit(t, int32_t(keys.size()));
    for (auto [frame, value] : keys) trackAddKey(t, frame, tangentScale, value, 0, 0);
    trackDeriveTangents(t);
    return t;
}

float hermiteAt(const KeyTrack& t, int32_t f) {
    Vec3 out{-99, -99, -99};
    trackEvaluate(t, f, out);
    return out.x;
}

float linearAt(const KeyTrack& t, int32_t f) {
    Vec3 out{-99, -99, -99};
    trackEvaluateLinear(t, f, out);
    return out.x;
}

Quaternion zTurn(double degrees) {
    double half = degrees * std::numbers::pi / 360.0;
    return {float(std::cos(half)), 0, 0, float(std::sin(half))};
}

}  // namespace

TEST(KeyTrack, EmptyTrackLeavesTheOutputUntouched) {
    KeyTrack empty;
    trackInit(empty, 3);
    Vec3 out{1, 2, 3};
    trackEvaluate(empty, 5, out);
    trackEvaluateLinear(empty, 5, out);
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.y, 2);
    EXPECT_EQ(out.z, 3);

    RotationTrack none;
    Quaternion q{0.1f, 0.2f, 0.3f, 0.4f};
    rotationTrackEvaluate(none, 5, q);
    EXPECT_EQ(q.w, 0.1f);
    EXPECT_EQ(q.z, 0.4f);
}

TEST(KeyTrack, AddingBeyondCapacityIsIgnored) {
    KeyTrack t;
    trackInit(t, 2);
    trackAddKey(t, 0, 0.5f, 1, 0, 0);
    trackAddKey(t, 10, 0.5f, 2, 0, 0);
    trackAddKey(t, 20, 0.5f, 3, 0, 0);
    EXPECT_EQ(t.count, 2);
    EXPECT_EQ(t.capacity, 2);
    EXPECT_EQ(hermiteAt(t, 30), 2.0f);

    KeyTrack none;
    trackInit(none, 0);
    trackAddKey(none, 0, 0.5f, 1, 0, 0);
    EXPECT_EQ(none.count, 0);
}

TEST(KeyTrack, OneKeyHoldsItsValueEverywhere) {
    KeyTrack t = scalarTrack({{50, 7.0f}});
    for (int32_t f : {-100, 0, 50, 51, 100000}) {
        EXPECT_EQ(hermiteAt(t, f), 7.0f) << f;
        EXPECT_EQ(linearAt(t, f), 7.0f) << f;
    }
}

TEST(KeyTrack, TwoKeysInterpolateLinearlyUpToAndIncludingTheSecond) {
    KeyTrack t = scalarTrack({{10, 1.0f}, {20, 3.0f}});
    struct Case {
        int32_t f;
        float v;
    };
    for (Case c : {Case{0, 1}, Case{10, 1}, Case{15, 2}, Case{12, 1.4f}, Case{20, 3}, Case{21, 3}}) {
        EXPECT_FLOAT_EQ(hermiteAt(t, c.f), c.v) << c.f;
        EXPECT_FLOAT_EQ(linearAt(t, c.f), c.v) << c.f;
    }
}

TEST(KeyTrack, ThreeKeysHermiteAndLinear) {
    // Values 0, 10, 30 at frames 0, 10, 20: the interior tangent is (30 - 0) * 0.5,
    // the end tangents are zero.
    KeyTrack t = scalarTrack({{0, 0.0f}, {10, 10.0f}, {20, 30.0f}});
    EXPECT_EQ(t.keys[0].tangent.x, 0.0f);
    EXPECT_EQ(t.keys[1].tangent.x, 15.0f);
    EXPECT_EQ(t.keys[2].tangent.x, 0.0f);
    struct Case {
        int32_t f;
        float hermite, linear;
    };
    const Case cases[] = {
        {-5, 0, 0},
        {0, 0, 0},
        // t = 0.5: h1 = h2 = 0.5, h3 = 0.125, h4 = -0.125.
        {5, 5.0f - 0.125f * 15.0f, 5},
        {10, 10, 10},  // an interior key starts the next segment with t = 0
        {15, 20.0f + 0.125f * 15.0f, 20},
        {20, 30, 30},  // exactly the last key
        {25, 30, 30},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(hermiteAt(t, c.f), c.hermite) << c.f;
        EXPECT_FLOAT_EQ(linearAt(t, c.f), c.linear) << c.f;
    }
}

TEST(KeyTrack, TangentsUseEachKeysOwnScaleAndZeroTheEnds) {
    KeyTrack t;
    trackInit(t, 4);
    trackAddKey(t, 0, 0.9f, 0, 0, 0);
    trackAddKey(t, 10, 0.25f, 4, 2, -2);
    trackAddKey(t, 20, 1.0f, 8, 0, 0);
    trackAddKey(t, 30, 0.9f, 10, 5, 1);
    t.keys[0].tangent = {1, 1, 1};
    t.keys[3].tangent = {1, 1, 1};
    trackDeriveTangents(t);
    EXPECT_FLOAT_EQ(t.keys[1].tangent.x, 2.0f);  // (8 - 0) * 0.25
    EXPECT_FLOAT_EQ(t.keys[2].tangent.x, 6.0f);  // (10 - 4) * 1
    EXPECT_FLOAT_EQ(t.keys[2].tangent.y, 3.0f);
    EXPECT_FLOAT_EQ(t.keys[2].tangent.z, 3.0f);
    EXPECT_EQ(t.keys[0].tangent.x, 0.0f);
    EXPECT_EQ(t.keys[3].tangent.z, 0.0f);

    // Two keys keep whatever tangents they have.
    KeyTrack two;
    trackInit(two, 2);
    trackAddKey(two, 0, 0.5f, 0, 0, 0);
    trackAddKey(two, 10, 0.5f, 1, 0, 0);
    two.keys[0].tangent = {5, 5, 5};
    trackDeriveTangents(two);
    EXPECT_EQ(two.keys[0].tangent.x, 5.0f);
}

TEST(KeyTrack, ThreeKeysLeaveAndArriveWithZeroSlope) {
    KeyTrack t = scalarTrack({{0, 0.0f}, {100, 50.0f}, {200, 100.0f}});
    // With zero end tangents the curve hugs the first value early on: at 1 % of the
    // segment it has moved far less than 1 % of the way.
    EXPECT_LT(hermiteAt(t, 1), 0.5f * 0.1f);
    EXPECT_GT(hermiteAt(t, 199), 100.0f - 0.5f * 0.1f);
}

TEST(RotationTrack, TwoKeysSlerpAndHoldTheEnds) {
    RotationTrack r;
    rotationTrackInit(r, 2);
    rotationTrackAddKey(r, 0, zTurn(0));
    rotationTrackAddKey(r, 100, zTurn(90));
    Quaternion q;
    rotationTrackEvaluate(r, 50, q);
    Quaternion e = zTurn(45);
    EXPECT_NEAR(q.w, e.w, 1e-6f);
    EXPECT_NEAR(q.z, e.z, 1e-6f);
    rotationTrackEvaluate(r, 100, q);
    EXPECT_NEAR(q.z, zTurn(90).z, 1e-6f);
    rotationTrackEvaluate(r, 500, q);
    EXPECT_EQ(q.z, zTurn(90).z);
    rotationTrackEvaluate(r, -5, q);
    EXPECT_EQ(q.w, 1.0f);
}

TEST(RotationTrack, MoreKeysFollowTheControlPointsBetweenKeys) {
    RotationTrack r;
    rotationTrackInit(r, 3);
    rotationTrackAddKey(r, 0, zTurn(0));
    rotationTrackAddKey(r, 10, zTurn(60));
    rotationTrackAddKey(r, 20, zTurn(120));
    Quaternion q;
    // Controls equal to their keys put every control point on the same great arc,
    // so the middle of a segment is the middle of the arc.
    rotationTrackEvaluate(r, 15, q);
    EXPECT_NEAR(q.w, zTurn(90).w, 1e-5f);
    EXPECT_NEAR(q.z, zTurn(90).z, 1e-5f);
    rotationTrackEvaluate(r, 10, q);
    EXPECT_NEAR(q.z, zTurn(60).z, 1e-6f);
    rotationTrackEvaluate(r, 20, q);
    EXPECT_EQ(q.z, zTurn(120).z);

    // Moving the leaving control of key 1 to 100 degrees pulls the segment's middle
    // to 105 degrees (de Casteljau on one arc: 80, 110, 120 -> 95, 115 -> 105)
    // and keeps its end points.
    r.keys[1].outControl = zTurn(100);
    Quaternion bent;
    rotationTrackEvaluate(r, 15, bent);
    ASSERT_FALSE(std::isnan(bent.z));
    EXPECT_NEAR(bent.z, zTurn(105).z, 1e-5f);
    EXPECT_NEAR(bent.w, zTurn(105).w, 1e-5f);
    rotationTrackEvaluate(r, 10, bent);
    EXPECT_NEAR(bent.z, zTurn(60).z, 1e-6f);
}
