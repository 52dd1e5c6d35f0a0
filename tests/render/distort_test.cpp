// Object distortions: one vertex against values worked out by hand from the
// formulas, the rest frame, the guards, and the style table of OBJDISTORT.
#include <gtest/gtest.h>

#include <cmath>

#include "render/distort.h"

namespace {
// Angles are worked here in double, t x Pi x amount, then cast to float, because the style tests
// compare the results exactly and the direct calls must get the same arguments that distortObject
// passes.
constexpr double Pi = 3.14159265358979323846;

// One vertex at rest (1, 2, 3) with pivot (0.5, -0.25, 1) and normal (0, 0.6, 0.8),
// visible, already holding its rest frame.
Object oneVertex() {
    Object o;
    o.asset.name = "V";
    o.asset.vertexCount = 1;
    o.asset.vertices = {{1, 2, 3}};
    o.asset.vertexNormals = {{0, 0.6f, 0.8f}};
    o.asset.pivot = {0.5f, -0.25f, 1};
    o.lastFrame.visible = true;
    // The rest frame is stored before any distortion, so each distortObject call below starts from
    // (1, 2, 3) rather than from the last result.
    storeRestFrame(o);
    return o;
}

// A shadow-casting triangle for the face normal and box checks.
Object triangle() {
    Object o;
    o.asset.name = "T";
    o.asset.vertexCount = 3;
    o.asset.faceCount = 1;
    o.asset.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    o.asset.vertexNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    o.asset.faces = {0, 1, 2};
    o.asset.faceNormals = {{0, 0, 1}};
    o.effects.castsShadow = true;
    o.lastFrame.visible = true;
    return o;
}

// Per-component check with an absolute tolerance, 1e-4 unless a test needs tighter or looser.
void expectNear(const Vec3& v, double x, double y, double z, double tol = 1e-4) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Exact element-by-element comparison through vec3Equal; vectors of different lengths never match.
bool sameBits(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!vec3Equal(a[i], b[i])) return false;
    return true;
}
}  // namespace

TEST(Distort, OneVertexMatchesTheFormulasWorkedByHand) {
    Object bend = oneVertex();
    bendObject(bend, 0.5f, 0.25f, 0.1f);
    // The bent normal is not rescaled: its length is about 2.46, not 1.
    expectNear(bend.asset.vertices[0], 0.431927, 2.039742, 1.134069);
    expectNear(bend.asset.vertexNormals[0], 0.194221, 1.256181, 2.107255);

    Object twist = oneVertex();
    twistObject(twist, 0.3f, -0.2f, 0.4f, 0.5f, 0.25f, 0.1f);
    expectNear(twist.asset.vertices[0], 8.768081, 3.507393, -6.678159);
    expectNear(twist.asset.vertexNormals[0], 2.308614, 0.834934, -0.429238);

    Object petals = oneVertex();
    scaleByAngles(petals, 0.2f, 0.4f, 0.6f, 2, 3, 4, 0.3f);
    expectNear(petals.asset.vertices[0], 2.689512, 3.971097, 7.505364);
    expectNear(petals.asset.vertexNormals[0], 0, 0.6, 0.8, 1e-7);  // petals leave normals alone
}

TEST(Distort, StylesCrossAyAndAzAndStartFromTheRestFrame) {
    // AZ drives the second value (B) and AY the third (C); SY and SZ stay in place.
    const int32_t t = 1;
    const float ax = 0.25f, ay = 0.1f, az = 0.3f, sx = 0.5f, sy = 0.7f, sz = 0.9f;
    // With t = 1: a1 = Pi/4, a2 = 0.3 Pi, a3 = 0.1 Pi.
    const double a1 = t * Pi * ax, a2 = t * Pi * az, a3 = t * Pi * ay;

    Object viaStyle = oneVertex(), direct = oneVertex();
    distortObject(viaStyle, 2, t, ax, ay, az, sx, sy, sz);
    // A second call giving the same bits as one direct bend on a fresh vertex shows that every
    // call starts again from the rest frame.
    distortObject(viaStyle, 2, t, ax, ay, az, sx, sy, sz);  // twice: nothing accumulates
    // Style 2 is a bend by each scale times the sine of its angle, for example 0.5 x sin(Pi/4) =
    // 0.354 for the first value.
    bendObject(direct, float(sx * std::sin(a1)), float(sy * std::sin(a2)), float(sz * std::sin(a3)));
    EXPECT_TRUE(sameBits(viaStyle.asset.vertices, direct.asset.vertices));

    viaStyle = oneVertex(), direct = oneVertex();
    distortObject(viaStyle, 1, t, ax, ay, az, sx, sy, sz);
    // Style 1 twists by s x Pi x sin(a) and centres at 0.5 x s x (cos(a) + 1), for example 0.5 x
    // 0.5 x (0.7071 + 1) = 0.427 for x.
    twistObject(direct, float(sx * Pi * std::sin(a1)), float(sy * Pi * std::sin(a2)), float(sz * Pi * std::sin(a3)),
                float(0.5 * sx * (std::cos(a1) + 1)), float(0.5 * sy * (std::cos(a2) + 1)),
                float(0.5 * sz * (std::cos(a3) + 1)));
    EXPECT_TRUE(sameBits(viaStyle.asset.vertices, direct.asset.vertices));
    EXPECT_TRUE(sameBits(viaStyle.asset.vertexNormals, direct.asset.vertexNormals));

    viaStyle = oneVertex(), direct = oneVertex();
    distortObject(viaStyle, 0, t, ax, ay, az, sx, sy, sz);
    // Style 0 passes the angles themselves, with factors 1 + s x sin(a / 10) and a fixed 0.3.
    scaleByAngles(direct, float(a1), float(a2), float(a3), float(1 + sx * std::sin(0.1 * a1)),
                  float(1 + sy * std::sin(0.1 * a2)), float(1 + sz * std::sin(0.1 * a3)), 0.3f);
    EXPECT_TRUE(sameBits(viaStyle.asset.vertices, direct.asset.vertices));
}

TEST(Distort, StyleMinusOneRestoresExactlyAndZeroBendBarelyMoves) {
    Object o = triangle();
    const std::vector<Vec3> rest = o.asset.vertices, restNormals = o.asset.vertexNormals;
    // At t = 0 every sine is 0, so the bend may move the vertices only by a sliver, hence the 1e-5
    // tolerance instead of an exact match.
    distortObject(o, 2, 0, 0, 0, 0, 0, 0, 0);  // the 1e-6 stand-in curvature only
    EXPECT_EQ(o.frames.count, 1);
    for (size_t i = 0; i < rest.size(); ++i) expectNear(o.asset.vertices[i], rest[i].x, rest[i].y, rest[i].z, 1e-5);

    distortObject(o, 2, 1, 0.25f, 0.2f, 0.1f, 1, 1, 1);
    EXPECT_FALSE(sameBits(o.asset.vertices, rest));
    // Style -1 puts back the stored positions and normals bit for bit, whatever t and the other
    // values are.
    distortObject(o, -1, 9, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(sameBits(o.asset.vertices, rest));
    EXPECT_TRUE(sameBits(o.asset.vertexNormals, restNormals));
}

TEST(Distort, BoxAndShadowFaceNormalsFollowTheNewPositions) {
    Object o = triangle();
    storeRestFrame(o);
    // The pivot is moved after the rest frame is stored; with it at the origin, the scale by 4
    // keeps (0, 0, 0) and sends the other corners to (4, 0, 0) and (0, 4, 0).
    o.asset.pivot = {0, 0, 0};
    scaleByAngles(o, Pi32, Pi32, Pi32, 0, 0, 0, 0.5f);  // every cosine -1: s = 0.5 x 6 + 1 = 4
    expectNear(o.asset.vertices[1], 4, 0, 0);
    expectNear(o.asset.vertices[2], 0, 4, 0);
    expectNear(o.asset.boundingCorners[0], 0, 0, 0);
    expectNear(o.asset.boundingCorners[7], 4, 4, 0);
    expectNear(o.asset.faceNormals[0], 0, 0, 16);  // (c1 - c0) x (c2 - c0), not normalised
}

// Each row sets up an object the deformations must leave alone.
TEST(Distort, GuardsLeaveTheMeshAlone) {
    struct Case {
        const char* what;
        void (*prepare)(Object&);
        // False only where even the restore finds nothing it can use.
        bool restoreActs;  // style -1 still works (it is not a deformation)
    } cases[] = {
        {"not visible on its last draw", [](Object& o) { o.lastFrame.visible = false; }, true},
        {"a dummy", [](Object& o) { o.asset.isDummy = true; }, true},
        {"a rest frame of another vertex count",
         [](Object& o) {
             // The stored rest frame then holds two vertices for a mesh of three.
             o.frames.positions[0].pop_back();
             o.frames.normals[0].pop_back();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object o = triangle();
        // Each guard is set up after the rest frame exists, so it is the guard itself that stops
        // the deformation, not a missing frame.
        storeRestFrame(o);
        c.prepare(o);
        const std::vector<Vec3> before = o.asset.vertices;
        for (int32_t style : {0, 1, 2}) {
            distortObject(o, style, 3, 0.2f, 0.3f, 0.4f, 1, 1, 1);
            EXPECT_TRUE(sameBits(o.asset.vertices, before)) << "style " << style;
        }
        // Vertex 0 is spoiled so that a restore that acts shows up as a change back to its rest
        // value.
        o.asset.vertices[0] = {9, 9, 9};
        distortObject(o, -1, 3, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(vec3Equal(o.asset.vertices[0], before[0]), c.restoreActs);
    }
}

TEST(Distort, FirstCallStoresTheRestFrameEvenWhenItCannotAct) {
    Object o = triangle();
    o.lastFrame.visible = false;
    // The object is not visible, yet this first call still records its current shape as frame 0.
    distortObject(o, 2, 5, 1, 1, 1, 1, 1, 1);
    ASSERT_EQ(o.frames.count, 1);
    EXPECT_TRUE(sameBits(o.frames.positions[0], o.asset.vertices));
    // An object with VERTEXFX frames keeps its own frame 0 as the rest shape.
    Object withFrames = triangle();
    withFrames.frames.count = 2;
    // Frame 0 is the triangle doubled in size, which differs from the current mesh.
    withFrames.frames.positions = {{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, withFrames.asset.vertices};
    withFrames.frames.normals = {withFrames.asset.vertexNormals, withFrames.asset.vertexNormals};
    // The restore takes the object's own frame 0, so vertex 1 goes to (2, 0, 0), and no new frame
    // is added.
    distortObject(withFrames, -1, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(withFrames.frames.count, 2);
    expectNear(withFrames.asset.vertices[1], 2, 0, 0, 0);
    // Styles outside the table do nothing.
    Object other = triangle();
    const std::vector<Vec3> before = other.asset.vertices;
    // Style 3 is neither -1 nor 0 to 2.
    distortObject(other, 3, 5, 1, 1, 1, 1, 1, 1);
    EXPECT_TRUE(sameBits(other.asset.vertices, before));
}
