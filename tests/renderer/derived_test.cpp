// The per-frame data of an object: vertex-frame picks and blends, toon coordinates,
// and the flex rebuild that a fur shell must not repeat.
#include <climits>

#include "render/edge_list.h"
#include "render/flex_mesh.h"
#include "render/object_derived.h"
#include "renderer_fixture.h"

namespace rendertest {
namespace {

TEST(VertexFrames, PicksFramesAndFractionIn64Bits) {
    struct Case {
        int64_t frame;
        int32_t count, perFrame;
        int32_t from, to;
        float t;
    } cases[] = {
        {25, 2, 10, 0, 1, 0.5f},  // frame 0 half-way to frame 1
        {15, 2, 10, 1, 0, 0.5f},  // the last frame blends back to the first
        {0, 3, 4, 0, 1, 0.0f},
        {11, 3, 4, 2, 0, 0.75f},
        {-1, 2, 10, 1, 0, 0.9f},  // negative frames stay inside the cycle
        // 50 x 100,000,000 frames do not fit 32 bits.
        {INT32_MAX, 50, 100000000, 21, 22, 0.47483647f},
    };
    for (const Case& c : cases) {
        const VertexFramePick p = pickVertexFrames(c.frame, c.count, c.perFrame);
        EXPECT_EQ(p.from, c.from) << c.frame;
        EXPECT_EQ(p.to, c.to) << c.frame;
        EXPECT_NEAR(p.t, c.t, 1e-6f) << c.frame;
    }
}

Object twoFrameObject() {
    Object o = quadObject();
    o.frames.count = 2;
    o.frames.step = 10;
    o.frames.positions = {o.asset.vertices, o.asset.vertices};
    for (Vec3& v : o.frames.positions[1]) v.z = 2.0f;
    return o;
}

TEST(VertexFrames, BlendsPositionsAndCasterFaceNormals) {
    for (int32_t frame : {25, 15}) {
        Object o = twoFrameObject();
        o.frames.positions[1][2] = {2, 2, 2};
        o.effects.castsShadow = true;
        blendVertexFrames(o, frame);
        EXPECT_FLOAT_EQ(o.asset.vertices[0].z, 1.0f) << frame;
        EXPECT_FLOAT_EQ(o.asset.vertices[2].x, 1.5f) << frame;
        // Unnormalised (b - a) x (c - a) of the blended corners.
        const Vec3 n = vec3Cross(o.asset.vertices[1] - o.asset.vertices[0], o.asset.vertices[2] - o.asset.vertices[0]);
        EXPECT_FLOAT_EQ(o.asset.faceNormals[0].x, n.x);
        EXPECT_FLOAT_EQ(o.asset.faceNormals[0].z, n.z);
        EXPECT_FLOAT_EQ(o.asset.vertexNormals[0].z, 1.0f);  // normals are not blended
    }
}

TEST(VertexFrames, FramesOfAnotherSizeAreNotBlended) {
    Object o = twoFrameObject();
    o.frames.positions[1].pop_back();  // a flex object's rebuilt mesh no longer matches
    const std::vector<Vec3> before = o.asset.vertices;
    blendVertexFrames(o, 25);
    EXPECT_EQ(o.asset.vertices.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_FLOAT_EQ(o.asset.vertices[i].z, before[i].z);
}

TEST(ToonCoordinates, SumOfFacingLightsKeepsT) {
    Object o = quadObject();
    o.asset.texCoords[1] = 0.25f;
    LightTable lights{};
    lights[0] = {-1, -1, 4};   // straight above vertex 0: 1
    lights[1] = {-1, -1, -4};  // behind: ignored
    lights[2] = {1, -1, 2};    // 45 degrees: 0.7071
    computeToonCoordinates(o, o.asset.vertices, 3, lights);
    EXPECT_NEAR(o.asset.texCoords[0], 1.0f + 0.70710678f, 1e-5f);
    EXPECT_FLOAT_EQ(o.asset.texCoords[1], 0.25f);
    computeToonCoordinates(o, o.asset.vertices, 0, lights);
    EXPECT_FLOAT_EQ(o.asset.texCoords[0], 0.0f);
}

// A closed tetrahedron made soft.
Object flexTetrahedron() {
    Object o;
    o.asset.name = "TETRA";
    o.asset.vertices = {{0, 0, 1}, {1, 0, -0.5f}, {-0.5f, 0.866f, -0.5f}, {-0.5f, -0.866f, -0.5f}};
    o.asset.faces = {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2};
    o.asset.vertexCount = 4;
    o.asset.faceCount = 4;
    o.asset.vertexNormals = o.asset.vertices;
    o.asset.texCoords.assign(8, 0.0f);
    o.asset.faceNormals.assign(4, Vec3{0, 0, 1});
    o.asset.faceFlags.assign(4, 0);
    o.asset.boundingCorners = boxCorners({-1, -1, -1}, {1, 1, 1});
    EXPECT_EQ(buildEdgeList(o), EdgeListStatus::Built);
    EXPECT_EQ(prepareFlex(o, FlexSettings{1, 0.1f, 0.5f, 1, 0.1f, 0.1f, 0.5f, 5, Vec3{}}), FlexStatus::Ready);
    o.effects.flex.on = true;
    return o;
}

TEST_F(RendererTest, FurShellOfAFlexObjectKeepsTheSnapshotInPlace) {
    Scene scene;
    Object o = flexTetrahedron();
    ASSERT_GT(o.asset.vertexCount, 4);
    for (bool shell : {false, true}) {
        // The fur pass has put a lagging snapshot in place.
        for (Vec3& v : o.asset.vertices) v = v * 1.5f;
        const std::vector<Vec3> snapshot = o.asset.vertices;
        o.effects.fur.on = true;
        o.lastFrame.visible = true;
        Matrix4 modelview = currentModelview();
        matrixTranslate(modelview, 0, 0, -4);
        DrawItem item = glprobe::itemFromGl(modelview);
        if (shell) item.pass = DrawPass::FurShell;
        glPushMatrix();
        glLoadMatrixf(modelview.m);
        drawObject(o, frameViewFromGl(scene, 0, 0), item);
        glPopMatrix();
        bool kept = true;
        for (size_t i = 0; i < snapshot.size(); ++i) kept = kept && vec3Equal(o.asset.vertices[i], snapshot[i]);
        // Outside a shell the rounded mesh is rebuilt from the simulated points.
        EXPECT_EQ(kept, shell);
    }
}

}  // namespace
}  // namespace rendertest
