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
    o.effects.flex.on = true;
    o.effects.flex.radius = 0.1f;
    o.effects.flex.tension = 1.0f;
    o.effects.flex.mass = 1.0f;
    o.effects.flex.subdivisions = subdivisions;
    return o;
}

}  // namespace

TEST(Setup, CastersAndSoftBodiesGetTheirMeshesPrepared) {
    Object caster = tetrahedron("CASTER");
    caster.effects.castsShadow = true;
    Object shadowBody = flexObject("BODY", 3);
    shadowBody.effects.castsShadow = true;
    Object plain = tetrahedron("PLAIN");
    Scene s = sceneOf({caster, shadowBody, plain, dummy()});
    EXPECT_EQ(finish(s), "");
    EXPECT_TRUE(s.objects[0].derived.frustumTest);
    EXPECT_FALSE(s.objects[3].derived.frustumTest);
    EXPECT_EQ(s.objects[0].derived.edgeCount, 6);
    EXPECT_EQ(s.objects[2].derived.edgeCount, 0);  // neither caster nor soft body
    const Object& body = s.objects[1];
    EXPECT_TRUE(body.effects.flex.on);
    EXPECT_EQ(body.derived.flexBody.controlEdgeCount, 6);
    EXPECT_EQ(body.asset.faceCount, 4 * 4);
    // A shadow-casting soft body gets the edge list of its rounded mesh, which is closed.
    EXPECT_EQ(body.derived.edgeCount, body.asset.faceCount * 3 / 2);
}

// Meshes a soft body cannot be made of turn FLEX off with a message naming them;
// meshes too large for an edge list cast no shadow either.
TEST(Setup, MeshesWithoutUsableEdgesLoseTheirEffectsWithAMessage) {
    Object open = object("SHEET", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    open.effects.flex.on = true;
    open.effects.flex.subdivisions = 5;
    Object huge = object("HUGE");
    huge.asset.faces.assign(size_t(MaxEdgeListFaces + 1) * 3, 0);
    huge.asset.faceCount = MaxEdgeListFaces + 1;
    huge.effects.castsShadow = true;
    huge.effects.flex.on = true;
    Object flexDummy = dummy();
    flexDummy.effects.flex.on = true;
    Scene s = sceneOf({open, huge, flexDummy});
    std::string messages = finish(s);
    EXPECT_FALSE(s.objects[0].effects.flex.on);
    EXPECT_EQ(s.objects[0].asset.vertexCount, 4);  // the mesh stays as loaded
    EXPECT_NE(messages.find("object \"SHEET\" has open edges (a soft body needs a closed mesh); FLEX is turned off"),
              std::string::npos)
        << messages;
    EXPECT_FALSE(s.objects[1].effects.castsShadow);
    EXPECT_FALSE(s.objects[1].effects.flex.on);
    EXPECT_TRUE(s.objects[1].derived.edges.empty());
    EXPECT_NE(messages.find("object \"HUGE\" has more than 65533 faces, too many for an edge list; no soft body; casts "
                            "no shadow"),
              std::string::npos)
        << messages;
    EXPECT_FALSE(s.objects[2].effects.flex.on);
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
        o.effects.fur.on = true;
        o.effects.fur.layers = c.layers;
        o.effects.fur.laxity = c.laxity;
        o.lastFrame.furHistoryIndex = 7;
        Scene s = sceneOf({o});
        finish(s);
        const Object& f = s.objects[0];
        EXPECT_EQ(f.effects.fur.layers, c.keptLayers);
        EXPECT_EQ(f.derived.furHistory.size(), c.snapshots);
        EXPECT_EQ(f.lastFrame.furHistoryIndex, 0);
        for (const auto& snapshot : f.derived.furHistory) {
            ASSERT_EQ(snapshot.size(), size_t(f.asset.vertexCount));
            EXPECT_TRUE(vec3Equal(snapshot.back(), f.asset.vertices.back()));
        }
    }
    // Furry but not soft: layers unchanged, no history.
    Object o = tetrahedron("FUR");
    o.effects.fur.on = true;
    o.effects.fur.layers = 80;
    o.effects.fur.laxity = 30;
    Scene s = sceneOf({o});
    finish(s);
    EXPECT_EQ(s.objects[0].effects.fur.layers, 80);
    EXPECT_TRUE(s.objects[0].derived.furHistory.empty());
}

TEST(Setup, SoftBodiesDropTheFramesOfTheirLoadedMesh) {
    Object o = flexObject("BODY");
    ASSERT_TRUE(addVertexFrames(o, 2));
    Scene s = sceneOf({o});
    std::string messages = finish(s);
    EXPECT_TRUE(s.objects[0].effects.flex.on);
    EXPECT_EQ(s.objects[0].frames.count, 0);
    EXPECT_TRUE(s.objects[0].frames.positions.empty());
    EXPECT_NE(messages.find("its 2 vertex frames are dropped"), std::string::npos);
}

// Bump-mapped objects get second coordinates and tangents; the tangents are
// computed only for embossing (no DOT3).
TEST(Setup, BumpArraysAndEmbossTangents) {
    Object o = object("BUMP");
    o.effects.bump.on = true;
    o.effects.refract.on = true;
    o.asset.texCoords = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    o.asset.vertexNormals = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    GlCaps = GlCapsRecord{};
    Scene s = sceneOf({o});
    finish(s);
    const Object& e = s.objects[0];
    EXPECT_EQ(e.derived.texCoords2, std::vector<float>(6, 0.0f));
    ASSERT_EQ(e.derived.sTangents.size(), 3u);
    // s = normalise(N x d), t = normalise(N x s) with d the unit diagonal.
    const float k = 0.70710677f;
    EXPECT_NEAR(e.derived.sTangents[0].x, -k, 1e-6f);
    EXPECT_NEAR(e.derived.sTangents[0].y, k, 1e-6f);
    EXPECT_NEAR(e.derived.sTangents[0].z, 0.0f, 1e-6f);
    EXPECT_NEAR(e.derived.tTangents[0].x, -k, 1e-6f);
    EXPECT_NEAR(e.derived.tTangents[0].y, -k, 1e-6f);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(vec3Dot(e.derived.sTangents[i], o.asset.vertexNormals[i]), 0.0f, 1e-6f);
        EXPECT_NEAR(vec3Dot(e.derived.tTangents[i], e.derived.sTangents[i]), 0.0f, 1e-6f);
    }

    GlCaps.dot3 = true;
    s = sceneOf({o});
    finish(s);
    EXPECT_EQ(s.objects[0].derived.texCoords2, o.asset.texCoords);  // refraction uses the object's own mapping
    EXPECT_EQ(s.objects[0].derived.sTangents.size(), 3u);
    EXPECT_TRUE(vec3Equal(s.objects[0].derived.sTangents[0], Vec3{}));
    GlCaps = GlCapsRecord{};
}

TEST(Morph, KeyShapesBecomeFramesOfTheFirstObject) {
    Object a = object("A", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    a.asset.pivot = {1, 1, 1};
    Object c = object("C", {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}});
    Scene s = sceneOf({a, dummy(), c});
    morphScene(s, {2, 1, 1}, 10);
    ASSERT_EQ(s.objects.size(), 1u);
    const Object& m = s.objects[0];
    EXPECT_EQ(m.asset.name, "A");
    EXPECT_EQ(m.frames.step, 10);
    EXPECT_EQ(m.frames.count, 2);
    ASSERT_EQ(m.frames.positions.size(), 2u);
    // (p + pivot) x scale: A moved by its pivot, C by its own (zero).
    EXPECT_TRUE(vec3Equal(m.frames.positions[0][1], v3(4, 1, 1)));
    EXPECT_TRUE(vec3Equal(m.frames.positions[1][1], v3(4, 0, 0)));
    EXPECT_TRUE(vec3Equal(m.frames.positions[1][2], v3(0, 4, 0)));
    EXPECT_TRUE(vec3Equal(m.asset.pivot, Vec3{}));
    // The box holds both shapes.
    EXPECT_TRUE(vec3Equal(m.asset.boundingCorners[0], v3(0, 0, 0)));
    EXPECT_TRUE(vec3Equal(m.asset.boundingCorners[7], v3(4, 4, 1)));

    // One object: nothing changes, not even the frame rate.
    Scene one = sceneOf({a});
    morphScene(one, {1, 1, 1}, 10);
    EXPECT_EQ(one.objects[0].frames.step, 0);
    EXPECT_EQ(one.objects[0].frames.count, 0);
}

TEST(Morph, ShapesThatDoNotFitAreRefused) {
    Object a = object("A");
    Object big = object("BIG", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    Scene s = sceneOf({a, big});
    testing::internal::CaptureStderr();
    morphScene(s, {1, 1, 1}, 10);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.objects.size(), 2u);
    EXPECT_EQ(s.objects[0].frames.count, 0);
    EXPECT_NE(messages.find("MORPH refused: shape \"BIG\" has 4 vertices, \"A\" has 3"), std::string::npos);

    // Fifty slots: 48 frames already there plus two shapes (A's own and B's) make 50; one more is refused.
    Object full = object("A");
    ASSERT_TRUE(addVertexFrames(full, 48));
    Scene fits = sceneOf({full, object("B")});
    morphScene(fits, {1, 1, 1}, 4);
    EXPECT_EQ(fits.objects[0].frames.count, 50);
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
    EXPECT_EQ(m.frames.step, 6);
    EXPECT_TRUE(vec3Equal(m.frames.positions[1][2], v3(0, 6, 0)));
    // Fewer than four values: unit scale.
    parse("[3DS]\nSCENENAME=SHAPES.3DS\nMORPH=6,5,5\n");
    EXPECT_TRUE(vec3Equal(SceneList[0].objects[0].frames.positions[1][1], v3(3, 0, 0)));
}
