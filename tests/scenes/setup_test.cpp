// Object set-up: edge lists, soft bodies with their fur history, bump arrays and
// emboss tangents, and MORPH.
#include <gtest/gtest.h>

#include "render/flex_mesh.h"
#include "scene_fixture.h"
#include "scenes/setup.h"

using namespace scenefix;

namespace {

Scene sceneOf(std::vector<Object> objects) {
    Scene s;
    s.name = "TEST.3DS";
    s.objects = std::move(objects);
    return s;
}

std::string finish(Scene& s) {
    testing::internal::CaptureStderr();
    finishScene(s, fakeTextureSize);
    return testing::internal::GetCapturedStderr();
}

Object flexObject(const std::string& name, int32_t subdivisions = 5) {
    Object o = tetrahedron(name);
    o.flex = true;
    o.flexSettings.radius = 0.1f;
    o.flexSettings.tension = 1.0f;
    o.flexSettings.mass = 1.0f;
    o.flexSettings.subdivisions = subdivisions;
    return o;
}

}  // namespace

TEST(Setup, CastersAndSoftBodiesGetTheirMeshesPrepared) {
    Object caster = tetrahedron("CASTER");
    caster.castsShadow = true;
    Object shadowBody = flexObject("BODY", 3);
    shadowBody.castsShadow = true;
    Object plain = tetrahedron("PLAIN");
    Scene s = sceneOf({caster, shadowBody, plain, dummy()});
    EXPECT_EQ(finish(s), "");
    EXPECT_TRUE(s.objects[0].frustumTest);
    EXPECT_FALSE(s.objects[3].frustumTest);
    EXPECT_EQ(s.objects[0].edgeCount, 6);
    EXPECT_EQ(s.objects[2].edgeCount, 0);  // neither caster nor soft body
    const Object& body = s.objects[1];
    EXPECT_TRUE(body.flex);
    EXPECT_EQ(body.flexBody.controlEdgeCount, 6);
    EXPECT_EQ(body.faceCount, 4 * 4);
    // A shadow-casting soft body gets the edge list of its rounded mesh, which is closed.
    EXPECT_EQ(body.edgeCount, body.faceCount * 3 / 2);
}

// Meshes a soft body cannot be made of turn FLEX off with a message naming them;
// meshes too large for an edge list cast no shadow either.
TEST(Setup, MeshesWithoutUsableEdgesLoseTheirEffectsWithAMessage) {
    Object open = object("SHEET", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    open.flex = true;
    open.flexSettings.subdivisions = 5;
    Object huge = object("HUGE");
    huge.faces.assign(size_t(MaxEdgeListFaces + 1) * 3, 0);
    huge.faceCount = MaxEdgeListFaces + 1;
    huge.castsShadow = true;
    huge.flex = true;
    Object flexDummy = dummy();
    flexDummy.flex = true;
    Scene s = sceneOf({open, huge, flexDummy});
    std::string messages = finish(s);
    EXPECT_FALSE(s.objects[0].flex);
    EXPECT_EQ(s.objects[0].vertexCount, 4);  // the mesh stays as loaded
    EXPECT_NE(messages.find("object \"SHEET\" has open edges (a soft body needs a closed mesh); FLEX is turned off"),
              std::string::npos)
        << messages;
    EXPECT_FALSE(s.objects[1].castsShadow);
    EXPECT_FALSE(s.objects[1].flex);
    EXPECT_TRUE(s.objects[1].edges.empty());
    EXPECT_NE(messages.find("object \"HUGE\" has more than 65533 faces, too many for an edge list; no soft body; casts "
                            "no shadow"),
              std::string::npos)
        << messages;
    EXPECT_FALSE(s.objects[2].flex);
    EXPECT_NE(messages.find("keyframer dummy"), std::string::npos);
}

// The fur ring of a furry soft body holds round(layers x laxity / 60) snapshots of
// the rounded mesh, at least 1 (a later modulo) and at most 50.
TEST(Setup, FurHistorySizesAreHeldToOneToFifty) {
    const struct {
        int32_t layers;
        float laxity;
        int32_t keptLayers;
        size_t snapshots;
    } cases[] = {
        {80, 30, 50, 25}, {20, 3, 20, 1}, {20, 4.5f, 20, 2},  // 1.5 rounds to 2
        {10, 0, 10, 1},   {30, -60, 30, 1}, {50, 600, 50, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers * 1000 + c.laxity);
        Object o = flexObject("FUR");
        o.furMapped = true;
        o.furLayers = c.layers;
        o.furLaxity = c.laxity;
        o.lastFrame.furHistoryIndex = 7;
        Scene s = sceneOf({o});
        finish(s);
        const Object& f = s.objects[0];
        EXPECT_EQ(f.furLayers, c.keptLayers);
        EXPECT_EQ(f.furHistory.size(), c.snapshots);
        EXPECT_EQ(f.lastFrame.furHistoryIndex, 0);
        for (const auto& snapshot : f.furHistory) {
            ASSERT_EQ(snapshot.size(), size_t(f.vertexCount));
            EXPECT_TRUE(vec3Equal(snapshot.back(), f.vertices.back()));
        }
    }
    // Furry but not soft: layers unchanged, no history.
    Object o = tetrahedron("FUR");
    o.furMapped = true;
    o.furLayers = 80;
    o.furLaxity = 30;
    Scene s = sceneOf({o});
    finish(s);
    EXPECT_EQ(s.objects[0].furLayers, 80);
    EXPECT_TRUE(s.objects[0].furHistory.empty());
}

TEST(Setup, SoftBodiesDropTheFramesOfTheirLoadedMesh) {
    Object o = flexObject("BODY");
    ASSERT_TRUE(addVertexFrames(o, 2));
    Scene s = sceneOf({o});
    std::string messages = finish(s);
    EXPECT_TRUE(s.objects[0].flex);
    EXPECT_EQ(s.objects[0].frameCount, 0);
    EXPECT_TRUE(s.objects[0].vertexFrames.empty());
    EXPECT_NE(messages.find("its 2 vertex frames are dropped"), std::string::npos);
}

// Bump-mapped objects get second coordinates and tangents; the tangents are
// computed only for embossing (no DOT3).
TEST(Setup, BumpArraysAndEmbossTangents) {
    Object o = object("BUMP");
    o.bumpMapped = true;
    o.refractMapped = true;
    o.texCoords = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    o.vertexNormals = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    GlCaps = GlCapsRecord{};
    Scene s = sceneOf({o});
    finish(s);
    const Object& e = s.objects[0];
    EXPECT_EQ(e.texCoords2, std::vector<float>(6, 0.0f));
    ASSERT_EQ(e.sTangents.size(), 3u);
    // s = normalise(N x d), t = normalise(N x s) with d the unit diagonal.
    const float k = 0.70710677f;
    EXPECT_NEAR(e.sTangents[0].x, -k, 1e-6f);
    EXPECT_NEAR(e.sTangents[0].y, k, 1e-6f);
    EXPECT_NEAR(e.sTangents[0].z, 0.0f, 1e-6f);
    EXPECT_NEAR(e.tTangents[0].x, -k, 1e-6f);
    EXPECT_NEAR(e.tTangents[0].y, -k, 1e-6f);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(vec3Dot(e.sTangents[i], o.vertexNormals[i]), 0.0f, 1e-6f);
        EXPECT_NEAR(vec3Dot(e.tTangents[i], e.sTangents[i]), 0.0f, 1e-6f);
    }

    GlCaps.dot3 = true;
    s = sceneOf({o});
    finish(s);
    EXPECT_EQ(s.objects[0].texCoords2, o.texCoords);  // refraction uses the object's own mapping
    EXPECT_EQ(s.objects[0].sTangents.size(), 3u);
    EXPECT_TRUE(vec3Equal(s.objects[0].sTangents[0], Vec3{}));
    GlCaps = GlCapsRecord{};
}

TEST(Morph, KeyShapesBecomeFramesOfTheFirstObject) {
    Object a = object("A", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    a.pivot = {1, 1, 1};
    Object c = object("C", {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}});
    Scene s = sceneOf({a, dummy(), c});
    morphScene(s, {2, 1, 1}, 10);
    ASSERT_EQ(s.objects.size(), 1u);
    const Object& m = s.objects[0];
    EXPECT_EQ(m.name, "A");
    EXPECT_EQ(m.framesPerVertexFrame, 10);
    EXPECT_EQ(m.frameCount, 2);
    ASSERT_EQ(m.vertexFrames.size(), 2u);
    // (p + pivot) x scale: A moved by its pivot, C by its own (zero).
    EXPECT_TRUE(vec3Equal(m.vertexFrames[0][1], v3(4, 1, 1)));
    EXPECT_TRUE(vec3Equal(m.vertexFrames[1][1], v3(4, 0, 0)));
    EXPECT_TRUE(vec3Equal(m.vertexFrames[1][2], v3(0, 4, 0)));
    EXPECT_TRUE(vec3Equal(m.pivot, Vec3{}));
    // The box holds both shapes.
    EXPECT_TRUE(vec3Equal(m.boundingCorners[0], v3(0, 0, 0)));
    EXPECT_TRUE(vec3Equal(m.boundingCorners[7], v3(4, 4, 1)));

    // One object: nothing changes, not even the frame rate.
    Scene one = sceneOf({a});
    morphScene(one, {1, 1, 1}, 10);
    EXPECT_EQ(one.objects[0].framesPerVertexFrame, 0);
    EXPECT_EQ(one.objects[0].frameCount, 0);
}

TEST(Morph, ShapesThatDoNotFitAreRefused) {
    Object a = object("A");
    Object big = object("BIG", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    Scene s = sceneOf({a, big});
    testing::internal::CaptureStderr();
    morphScene(s, {1, 1, 1}, 10);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.objects[0].frameCount, 0);
    EXPECT_NE(messages.find("MORPH refused: shape \"BIG\" has 4 vertices, \"A\" has 3"), std::string::npos);

    // Fifty slots: 48 frames already there plus two shapes (A's own and B's) make 50; one more is refused.
    Object full = object("A");
    ASSERT_TRUE(addVertexFrames(full, 48));
    Scene fits = sceneOf({full, object("B")});
    morphScene(fits, {1, 1, 1}, 4);
    EXPECT_EQ(fits.objects[0].frameCount, 50);
    Scene over = sceneOf({full, object("B"), object("C")});
    testing::internal::CaptureStderr();
    morphScene(over, {1, 1, 1}, 4);
    messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(over.objects.size(), 3u);
    EXPECT_NE(messages.find("MORPH refused: 51 vertex frames, an object holds at most 50"), std::string::npos);
}

TEST(Morph, ReachedThroughTheSceneKey) {
    Scene shapes;
    shapes.objects = {object("A"), object("B", {{0, 0, 0}, {3, 0, 0}, {0, 3, 0}})};
    models()["SHAPES.3DS"] = shapes;
    ParseRun run = parse("[3DS]\nSCENENAME=SHAPES.3DS\nMORPH=6,1,2,3\n");
    ASSERT_TRUE(run.result.ok);
    const Object& m = SceneList[0].objects[0];
    EXPECT_EQ(SceneList[0].objects.size(), 1u);
    EXPECT_EQ(m.framesPerVertexFrame, 6);
    EXPECT_TRUE(vec3Equal(m.vertexFrames[1][2], v3(0, 6, 0)));
    // Fewer than four values: unit scale.
    parse("[3DS]\nSCENENAME=SHAPES.3DS\nMORPH=6,5,5\n");
    EXPECT_TRUE(vec3Equal(SceneList[0].objects[0].vertexFrames[1][1], v3(3, 0, 0)));
}
