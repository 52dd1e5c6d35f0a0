// Per-vertex light directions: the DOT3 colour 0.5 (1 + L) and the emboss shift of
// the second coordinates along the tangents, for one light, several averaged, and
// lights behind the surface.
#include "bump_fixture.h"
#include "render/bump_vectors.h"

namespace bumptest {
namespace {

constexpr float Eps = 1e-5f;

void expectNear(const Vec3& got, const Vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, Eps) << what;
    EXPECT_NEAR(got.y, want.y, Eps) << what;
    EXPECT_NEAR(got.z, want.z, Eps) << what;
}

TEST(BumpVectors, LightSumsAndTheirColoursAndShifts) {
    const float r = 1.0f / std::sqrt(2.0f);
    struct Case {
        const char* what;
        std::vector<Vec3> lights;
        bool facingOnly;
        Vec3 sum;
    } cases[] = {
        {"one light straight ahead", {{0, 0, 5}}, false, {0, 0, 1}},
        {"one light at 45 degrees", {{3, 0, 3}}, false, {r, 0, r}},
        {"two lights averaged", {{5, 0, 0}, {0, 5, 0}}, false, {0.5f, 0.5f, 0}},
        {"two opposite lights cancel", {{5, 0, 0}, {-5, 0, 0}}, false, {0, 0, 0}},
        {"a light behind counts for DOT3", {{0, 0, -5}}, false, {0, 0, -1}},
        {"no light in front: nothing for emboss", {{0, 0, -5}}, true, {0, 0, 0}},
        {"a light in the plane is not in front", {{5, 0, 0}}, true, {0, 0, 0}},
        // The divisor is the scene's light count, lights behind included.
        {"one of two in front, still halved", {{0, 0, 5}, {0, 0, -5}}, true, {0, 0, 0.5f}},
        {"no lights", {}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        LightTable table{};
        for (size_t i = 0; i < c.lights.size(); ++i) table[i] = c.lights[i];
        const Vec3 l = bumpLightSum({0, 0, 0}, {0, 0, 1}, int32_t(c.lights.size()), table, c.facingOnly);
        expectNear(l, c.sum, c.what);
        expectNear(dot3Colour(l), {0.5f * (1 + c.sum.x), 0.5f * (1 + c.sum.y), 0.5f * (1 + c.sum.z)}, c.what);
    }
}

// computeBumpVectors writes the arrays of the path the capabilities choose.
TEST_F(BumpTest, ColoursWithDot3ShiftedCoordinatesWithout) {
    LightTable lights{};
    lights[0] = {4, 1, 5};   // in front of vertex 2 at (1, 1, 0), off to the side
    lights[1] = {1, 1, -5};  // behind the quad
    Vec3 front{3, 0, 5};
    vec3Normalize(front);
    for (bool dot3 : {true, false}) {
        selectCaps(capSets()[dot3 ? 0 : 1]);
        ASSERT_EQ(GlCaps.dot3, dot3);
        Object o = quad();
        const GLuint bump = solidTexture({128, 128, 255, 255});
        makeBumped(o, bump, bump);
        computeBumpVectors(o, o.asset.vertices, 0, 2, lights);
        if (dot3) {
            // Both lights count, averaged.
            ASSERT_EQ(o.lastFrame.bumpColours.size(), 4u);
            expectNear(o.lastFrame.bumpColours[2], dot3Colour((front + Vec3{0, 0, -1}) * 0.5f), "DOT3 colour");
            EXPECT_NEAR(o.lastFrame.bumpColours[2].x, 0.5f * (1 + 0.5f * front.x), Eps);
            continue;
        }
        // Only the light in front counts, still halved by the scene's two lights.
        const Vec3 l = front * 0.5f;
        const Vec3 s = o.derived.sTangents[2], t = o.derived.tTangents[2];
        EXPECT_NEAR(vec3Length(s), 1.0f, Eps);
        EXPECT_NEAR(vec3Dot(s, t), 0.0f, Eps);
        EXPECT_NEAR(o.derived.texCoords2[4], 1.0f + EmbossShift * vec3Dot(s, l), Eps);
        EXPECT_NEAR(o.derived.texCoords2[5], 1.0f + EmbossShift * vec3Dot(t, l), Eps);
        // The light is off the normal, so the copy really moves.
        EXPECT_GT(std::abs(o.derived.texCoords2[4] - 1.0f) + std::abs(o.derived.texCoords2[5] - 1.0f), 1e-4f);
    }
}

TEST_F(BumpTest, EmbossWithNoLightInFrontKeepsTheCoordinates) {
    selectCaps(capSets()[1]);
    Object o = quad();
    const GLuint bump = solidTexture({128, 128, 128, 255});
    makeBumped(o, bump, bump);
    LightTable lights{};
    lights[0] = {0, 0, -3};
    computeBumpVectors(o, o.asset.vertices, 0, 1, lights);
    ASSERT_EQ(o.derived.texCoords2.size(), o.asset.texCoords.size());
    for (size_t i = 0; i < o.asset.texCoords.size(); ++i) EXPECT_EQ(o.derived.texCoords2[i], o.asset.texCoords[i]) << i;
}

}  // namespace
}  // namespace bumptest
