// The CPU matrices the renderer keeps must be the very floats OpenGL builds from the
// same calls, or decisions made from them (visibility, shadows, flares) would drift
// from what is drawn.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "render/matrix_ops.h"
#include "test_support.h"

namespace {

// Reads back the matrix the driver now holds on the modelview stack; it needs the context that
// SetUp makes current.
Matrix4 glModelview() {
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    return m;
}

bool sameBits(const Matrix4& a, const Matrix4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

class MatrixOps : public ::testing::Test {
protected:
    // A current context must exist before any gl call, and selecting the modelview stack makes
    // glLoadIdentity, glRotatef and the rest act on the matrix glModelview reads.
    void SetUp() override {
        ensureGlWindow(64, 64);
        glMatrixMode(GL_MODELVIEW);
    }
    // Resets the modelview stack so the next test starts from identity.
    void TearDown() override { glLoadIdentity(); }
};

TEST_F(MatrixOps, EveryOperationGivesTheDriversFloats) {
    // A fixed seed repeats the same 400 rounds, so a round number printed by SCOPED_TRACE can be
    // rerun.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    // Rotation axes of every form the driver writes out separately: one axis either
    // way, and general ones.
    const float axes[][3] = {{0, 0, 1}, {0, 0, -2}, {1, 0, 0}, {-0.5f, 0, 0}, {0, 3, 0},
                             {0, -1, 0}, {1, 2, 3}, {-0.3f, 0.1f, 0}, {0, 0, 0}, {1e-5f, 0, 1e-5f}};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Axes cycle with the round, so each of the ten is used 40 times over the 400 rounds.
        const float* axis = axes[round % std::size(axes)];
        Matrix4 general;
        for (float& v : general.m) v = value(rng);
        // Angles fall between -360 and 360 degrees.
        const float angle = value(rng) * 120.0f;
        const Vec3 t{value(rng), value(rng), value(rng)};
        const Vec3 s{value(rng), value(rng), value(rng)};

        glLoadIdentity();
        // A scale on z alone comes before the rotation, so the rotation is multiplied onto a
        // matrix that is not the identity.
        glScalef(1.0f, 1.0f, s.z);
        glRotatef(angle, axis[0], axis[1], axis[2]);
        glTranslatef(t.x, t.y, t.z);
        glMultMatrixf(general.m);
        glScalef(s.x, s.y, s.z);

        // The kept matrix starts as the identity, like glLoadIdentity above, and each helper must
        // right-multiply just as its GL call does, so the two chains are written in the same
        // order.
        Matrix4 m;
        matrixScale(m, 1.0f, 1.0f, s.z);
        matrixRotate(m, angle, axis[0], axis[1], axis[2]);
        matrixTranslate(m, t.x, t.y, t.z);
        m = matrixMultiply(m, general);
        matrixScale(m, s.x, s.y, s.z);
        EXPECT_TRUE(sameBits(m, glModelview()));
    }
}

TEST_F(MatrixOps, LookAtGivesTheUtilityLibrarysFloats) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> value(-300.0f, 300.0f);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const Vec3 eye{value(rng), value(rng), value(rng)};
        const Vec3 target{value(rng), value(rng), value(rng)};
        // Odd rounds use the fixed up vector (0, 0, -1); even rounds draw a random one with each
        // component within -1 and 1 (values up to 300 divided by 300).
        const Vec3 up = round % 2 ? Vec3{0, 0, -1} : Vec3{value(rng) / 300, value(rng) / 300, value(rng) / 300};
        glLoadIdentity();
        // The scale and rotation set up first check matrixLookAt as a multiply onto an existing
        // matrix rather than a load.
        glScalef(1.0f, 1.0f, 0.75f);
        glRotatef(float(round), 0.0f, 0.0f, 1.0f);
        gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
        Matrix4 m;
        matrixScale(m, 1.0f, 1.0f, 0.75f);
        matrixRotate(m, float(round), 0.0f, 0.0f, 1.0f);
        matrixLookAt(m, eye, target, up);
        EXPECT_TRUE(sameBits(m, glModelview()));
    }
}

TEST(MatrixProjection, WindowPositionsFromKeptMatrices) {
    Matrix4 projection;  // identity: clip space is the scene
    const Viewport vp{10, 20, 200, 100};
    struct Case {
        Vec3 point;
        double x, y, z;
    };
    // With identity matrices the point is already in clip space: (0, 0, 0) maps to x = 10 + 200 x
    // (0 + 1) / 2 = 110, y = 20 + 100 x 0.5 = 70 and depth 0.5, and the corners -1 and 1 map to
    // the viewport edges and depths 0 and 1.
    const Case cases[] = {{{0, 0, 0}, 110, 70, 0.5}, {{-1, -1, -1}, 10, 20, 0}, {{1, 1, 1}, 210, 120, 1}};
    for (const Case& c : cases) {
        double x = 0, y = 0, z = 0;
        ASSERT_TRUE(projectToWindow(c.point, Matrix4{}, projection, vp, x, y, z));
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_DOUBLE_EQ(z, c.z);
    }
    // w = 0: nothing to divide by.
    Matrix4 flat;
    // Clip w is m[3]x + m[7]y + m[11]z + m[15]; for the origin that is m[15] alone, so setting it
    // to 0 gives w = 0.
    flat.m[15] = 0.0f;
    double x = 0, y = 0, z = 0;
    // projectToWindow must report failure rather than divide by w.
    EXPECT_FALSE(projectToWindow(Vec3{}, Matrix4{}, flat, vp, x, y, z));
}

}  // namespace
