// Who a soft body may touch, the contacts it finds against boxes, vertices, other
// bodies and itself, and the bounce that answers them.
#include <gtest/gtest.h>

#include "flex_fixture.h"
#include "render/random.h"

using namespace flextest;

TEST(FlexCandidates, BoxesOverlapAsClosedIntervals) {
    struct Case {
        const char* what;
        Vec3 lo, hi;  // the second box; the first is (0, 0, 0) .. (1, 1, 1)
        bool dummy, none;
        bool candidates;
    } cases[] = {
        {"identical boxes", {0, 0, 0}, {1, 1, 1}, false, false, true},
        {"flush on top, sharing one bound", {0, 0, 1}, {1, 1, 2}, false, false, true},
        {"flush at the side", {1, 0, 0}, {2, 1, 1}, false, false, true},
        {"same lower bound, smaller", {0, 0, 0}, {0.5f, 0.5f, 0.5f}, false, false, true},
        {"inside", {0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, false, false, true},
        {"around", {-1, -1, -1}, {2, 2, 2}, false, false, true},
        {"crossing one face", {0.5f, 0.5f, 0.5f}, {3, 3, 3}, false, false, true},
        {"apart on one axis only", {0, 0, 1.01f}, {1, 1, 2}, false, false, false},
        {"apart", {5, 5, 5}, {6, 6, 6}, false, false, false},
        {"overlapping dummy", {0, 0, 0}, {1, 1, 1}, true, false, false},
        {"overlapping FLEX NONE", {0, 0, 0}, {1, 1, 1}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.objects = {boxCollider("A", {0, 0, 0}, {1, 1, 1}), boxCollider("B", c.lo, c.hi)};
        scene.objects[1].asset.isDummy = c.dummy;
        scene.objects[1].effects.flex.noCollision = c.none;
        EXPECT_EQ(collisionCandidates(scene, 0, 1), c.candidates);
        EXPECT_EQ(collisionCandidates(scene, 1, 0), c.candidates);
        EXPECT_EQ(collisionCandidates(scene, 1, 1), !c.dummy && !c.none);  // always itself, unless left out
    }
    Scene scene;
    scene.objects = {boxCollider("A", {0, 0, 0}, {1, 1, 1})};
    EXPECT_FALSE(collisionCandidates(scene, 0, 1));
    EXPECT_FALSE(collisionCandidates(scene, -1, 0));
}

TEST(FlexContacts, BoxNormalsPointOutOfTheSideReached) {
    // One control point moved about a box (-1, -1, -1) .. (1, 1, 1); radius 0.1.
    struct Case {
        const char* what;
        Vec3 at;
        bool contact;
        Vec3 normal;  // 0 marks the small random push of an axis the point is inside of
    } cases[] = {
        {"through the top", {0, 0, 1.05f}, true, {0, 0, 1}},
        {"through the bottom", {0.5f, 0, -1.05f}, true, {0, 0, -1}},
        {"over an edge", {1.02f, 0, 1.02f}, true, {1, 0, 1}},
        {"low on x, high on y", {-0.95f, 0.95f, 0}, true, {-1, 1, 0}},
        {"deep inside", {0, 0, 0}, true, {0, 0, 0}},
        {"just clear of the top", {0, 0, 1.15f}, false, {}},
        {"far away", {0, 0, 5}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.objects = {tetrahedron("BODY", {-20, 0, 0}), boxCollider("BOX", {-1, -1, -1}, {1, 1, 1})};
        // Only point 0 comes near the box; the body's box must reach it to be a candidate.
        scene.objects[0].derived.flexBody.live.points[0] = c.at;
        flexBoundingBox(scene.objects[0]);
        ContactTable t;
        ASSERT_EQ(findContacts(scene, 0, t), c.contact ? 1 : 0);
        if (!c.contact) continue;
        EXPECT_EQ(t.contacts[0].point, 0);
        EXPECT_EQ(t.contacts[0].otherPoint, -1);
        EXPECT_EQ(t.contacts[0].otherObject, 1);
        const float got[3] = {t.contacts[0].normal.x, t.contacts[0].normal.y, t.contacts[0].normal.z};
        const float want[3] = {c.normal.x, c.normal.y, c.normal.z};
        for (int k = 0; k < 3; ++k) {
            if (want[k] != 0) EXPECT_EQ(got[k], want[k]) << "axis " << k;
            else EXPECT_TRUE(got[k] >= -0.025f && got[k] < 0.025f) << "axis " << k << ": " << got[k];
        }
    }
}

TEST(FlexContacts, PointPartners) {
    // Body A at the origin; the partner's nearest point is placed `gap` away from A's point 0 along -x.
    struct Case {
        const char* what;
        bool partnerIsBody;
        float gap;
        bool contact;
    } cases[] = {
        {"bodies within both radii", true, 0.15f, true},
        {"bodies beyond both radii", true, 0.25f, false},
        {"vertex within reach after the inward shift", false, 0.05f, true},
        {"vertex beyond reach", false, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.objects.push_back(tetrahedron("A", {0, 0, 0}));
        if (c.partnerIsBody) {
            scene.objects.push_back(tetrahedron("B", {-1 - c.gap, 0, 0}));
        } else {
            // A VERTEX collider: one vertex whose normal points at A, pulled in by
            // 1.666 x radius; reach is radius + that margin.
            Object v = boxCollider("V", {-3, -1, -1}, {-c.gap, 1, 1});
            v.effects.flex.boxCollider = false;
            v.asset.vertices = {{-c.gap, 0, 0}, {-3, -1, -1}, {-3, 1, 1}};
            v.asset.vertexNormals = {{1, 0, 0}, {-1, 0, 0}, {-1, 0, 0}};
            scene.objects.push_back(v);
        }
        ContactTable t;
        const int32_t found = findContacts(scene, 0, t);
        bool sawPoint0 = false;
        for (int32_t k = 0; k < found; ++k) {
            const Contact& ct = t.contacts[size_t(k)];
            EXPECT_EQ(ct.otherObject, 1);
            if (ct.point != 0 || ct.otherPoint != (c.partnerIsBody ? 1 : 0)) continue;
            sawPoint0 = true;
            expectVecNear(ct.normal, {1, 0, 0}, 1e-6f);
        }
        EXPECT_EQ(sawPoint0, c.contact);
    }
}

TEST(FlexContacts, SelfContactsPairEachCloseCoupleOnce) {
    BodySettings s;
    s.radius = 0.6f;  // two radii: 1.2
    Scene scene;
    scene.objects.push_back(tetrahedron("A", {0, 0, 0}, s));
    ContactTable t;
    // Pairs closer than 1.2: the three unit edges at the origin corner.
    ASSERT_EQ(findContacts(scene, 0, t), 3);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(t.contacts[size_t(k)].point, 0);
        EXPECT_EQ(t.contacts[size_t(k)].otherPoint, k + 1);
        EXPECT_EQ(t.contacts[size_t(k)].otherObject, 0);
    }
}

TEST(FlexContacts, TheSearchStopsAtTwentyFourAndSkipsNone) {
    Scene scene;
    BodySettings s;
    s.radius = 0.2f;
    scene.objects.push_back(tetrahedron("A", {0, 0, 0}, s));
    // Eight boxes each holding the whole body: 32 contacts would be found.
    for (int k = 0; k < 8; ++k) scene.objects.push_back(boxCollider("BOX", {-1, -1, -1}, {2, 2, 2}));
    ContactTable t;
    EXPECT_EQ(findContacts(scene, 0, t), MaxFlexContacts);
    EXPECT_EQ(t.contacts[23].otherObject, 6);
    for (size_t k = 1; k < scene.objects.size(); ++k) scene.objects[k].effects.flex.noCollision = true;
    EXPECT_EQ(findContacts(scene, 0, t), 0);
}

TEST(FlexContacts, ManyPartnerPointsAreTestedOnlyInsideTheirBox) {
    // A collider of 40 vertices (prefiltered) whose box only touches the body's box,
    // so no point's sphere reaches into it, but whose vertices are pulled in towards
    // the body by their normals.
    Scene scene;
    scene.objects.push_back(tetrahedron("A", {0, 0, 0}));
    Object far = boxCollider("V", {-1, -1, -1}, {-0.1f, 1, 1});
    far.effects.flex.boxCollider = false;
    far.asset.vertices.assign(40, Vec3{-0.1f, 0, 0});
    far.asset.vertexNormals.assign(40, Vec3{-1, 0, 0});  // moved in to (-0.1 + margin, 0, 0), by point 0
    far.asset.vertexCount = 40;
    scene.objects.push_back(far);
    ContactTable t;
    EXPECT_EQ(findContacts(scene, 0, t), 0);
    // With 31 vertices there is no prefilter and every one touches point 0.
    scene.objects[1].asset.vertices.resize(31);
    scene.objects[1].asset.vertexNormals.resize(31);
    scene.objects[1].asset.vertexCount = 31;
    EXPECT_EQ(findContacts(scene, 0, t), 24);
}

TEST(FlexBounce, TwoBodiesGetEqualAndOppositeResponses) {
    struct Case {
        float bounceA, bounceB;  // FLEX values; the bodies keep a third
        Vec3 velocityA;
    } cases[] = {{3, 3, {0, 0, 0}}, {3, 1.5f, {0, 0, 0}}, {1.5f, 3, {-2, 0, 0}}, {3, 3, {0.5f, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounceA);
        SCOPED_TRACE(c.bounceB);
        BodySettings a, b;
        a.bounce = c.bounceA;
        b.bounce = c.bounceB;
        Scene scene;
        scene.objects = {tetrahedron("A", {0, 0, 0}, a), tetrahedron("B", {-1.15f, 0, 0}, b)};
        setVelocity(scene.objects[0].derived.flexBody, 0, c.velocityA);
        ContactTable t;
        ASSERT_EQ(findContacts(scene, 0, t), 1);
        respondToContacts(scene, 0, t);
        const float ka = 0.3333f * c.bounceA, kb = 0.3333f * c.bounceB;
        // n = (1, 0, 0) for A's point 0, (-1, 0, 0) for B's point 1, both at rest but for A's x velocity.
        const float vn = c.velocityA.x;
        const float pushA = vn >= 0 ? ka * (ka + vn) : -2 * ka * (vn - ka);
        expectVecNear(velocityOf(scene.objects[0].derived.flexBody, 0), {vn + pushA, 0, 0}, 1e-6f);
        expectVecNear(velocityOf(scene.objects[1].derived.flexBody, 1), {-kb * kb, 0, 0}, 1e-6f);
        for (size_t i : {1, 2, 3}) expectVecNear(velocityOf(scene.objects[0].derived.flexBody, i), {}, 0.0f);
        if (c.bounceA == c.bounceB && vn == 0) {
            EXPECT_EQ(velocityOf(scene.objects[0].derived.flexBody, 0).x, -velocityOf(scene.objects[1].derived.flexBody, 1).x);
        }
    }
}

TEST(FlexBounce, SelfAndBoxContactsMoveOnlyTheSteppingPoint) {
    Scene scene;
    scene.objects = {tetrahedron("A", {0, 0, 0})};
    ContactTable t;
    t.count = 2;
    t.contacts[0] = Contact{1, 2, 0, {0, 1, 0}};  // itself: point 2 is left alone
    t.contacts[1] = Contact{3, -1, 0, {0, 0, 1}};
    respondToContacts(scene, 0, t);
    const float k = 0.3333f * 1.5f;
    const FlexBody& b = scene.objects[0].derived.flexBody;
    expectVecNear(velocityOf(b, 1), {0, k * k, 0}, 1e-6f);
    expectVecNear(velocityOf(b, 2), {}, 0.0f);
    expectVecNear(velocityOf(b, 3), {0, 0, k * k}, 1e-6f);
}
