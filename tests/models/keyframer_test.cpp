// The keyframer: nodes naming objects, cameras and lights, dummies and their
// instance names, pivots, the parent rule, tracks with their spline flags, and
// absolute rotations with control quaternions.
#include <gtest/gtest.h>

#include <cmath>

#include "chunk_builder.h"

using namespace fixture;
namespace ck = chunk3ds;

namespace {

constexpr float HalfPi = 1.5707964f;

Bytes cube(const std::string& n) {
    return mesh(n, {vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces({{0, 1, 2, 0}})});
}

Key positionKey(uint32_t frame, float x, float y, float z) { return {frame, 0, {}, {x, y, z}}; }

void expectQuat(const Quaternion& q, float w, float x, float y, float z, float tol = 1e-6f) {
    EXPECT_NEAR(q.w, w, tol);
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
}

}  // namespace

TEST(Keyframer, RangeAndObjectTracks) {
    Scene s = loadAccepted(modelFile(
        {cube("Box")},
        {chunk(ck::KeyframeRange, {u32(10), u32(250)}),
         node(ck::ObjectNode, "Box", ck::NoParent,
              {track(ck::PositionTrack, {positionKey(0, 0, 0, 0), {10, ck::KeyTension, {0.0f}, {10, 20, 30}},
                                     positionKey(20, 20, 0, 0)}),
               // Every spline flag set: five floats precede the value.
               track(ck::ScaleTrack, {{0, 0x1F, {0.25f, 9, 9, 9, 9}, {1, 2, 3}}, {5, ck::KeyBias, {9}, {4, 5, 6}},
                                  {9, ck::KeyEaseFrom | ck::KeyContinuity, {9, 9}, {7, 8, 9}}})})}));
    EXPECT_EQ(s.keyframeStart, 10);
    EXPECT_EQ(s.keyframeEnd, 250);
    const Object& o = s.objects[0];
    const KeyTrack& p = o.asset.positionTrack;
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.keys[1].frame, 10);
    EXPECT_EQ(p.keys[0].tangentScale, 0.5f);
    // Tension 0 flattens the interior tangent; the ends are always flat.
    EXPECT_EQ(p.keys[1].tangentScale, 0.0f);
    EXPECT_EQ(p.keys[1].value.z, 30.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.keys[size_t(i)].tangent.x, 0.0f);
    const KeyTrack& sc = o.asset.scaleTrack;
    ASSERT_EQ(sc.count, 3);
    EXPECT_EQ(sc.keys[0].tangentScale, 0.25f);
    EXPECT_EQ(sc.keys[1].tangentScale, 0.5f);
    EXPECT_EQ(sc.keys[0].value.z, 3.0f);
    EXPECT_EQ(sc.keys[1].value.x, 4.0f);
    EXPECT_EQ(sc.keys[2].value.y, 8.0f);
    // Interior tangent: (next - previous) x 0.5.
    EXPECT_EQ(sc.keys[1].tangent.x, 3.0f);
    EXPECT_EQ(sc.keys[1].tangent.z, 3.0f);
    EXPECT_EQ(o.asset.rotationTrack.count, 0);
}

TEST(Keyframer, RotationKeysBecomeAbsoluteWithControls) {
    // Relative keys: nothing, then a quarter turn about z, then another.
    Scene s = loadAccepted(modelFile(
        {cube("Spin"), cube("Two"), cube("Order")},
        {node(ck::ObjectNode, "Spin", ck::NoParent,
              {track(ck::RotationTrack, {{0, 0, {}, {0, 0, 0, 1}}, {30, ck::KeyTension, {0.9f}, {HalfPi, 0, 0, 1}},
                                     {60, 0, {}, {HalfPi, 0, 0, 1}}})}),
         node(ck::ObjectNode, "Two", ck::NoParent, {track(ck::RotationTrack, {{0, 0, {}, {0, 0, 0, 1}}, {1, 0, {}, {HalfPi, 0, 0, 1}}})}),
         // A quarter turn about x, then one about y: the product in that order.
         node(ck::ObjectNode, "Order", ck::NoParent,
              {track(ck::RotationTrack, {{0, 0, {}, {HalfPi, 1, 0, 0}}, {5, 0, {}, {HalfPi, 0, 1, 0}}})})}));
    const float c45 = std::cos(HalfPi / 2), c30 = std::cos(HalfPi / 3), c60 = std::cos(2 * HalfPi / 3);
    const float c15 = std::cos(HalfPi / 6), c75 = std::cos(5 * HalfPi / 6);
    const RotationTrack& r = s.objects[0].asset.rotationTrack;
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.keys[1].frame, 30);
    expectQuat(r.keys[0].q, 1, 0, 0, 0);
    expectQuat(r.keys[1].q, c45, 0, 0, c45);
    expectQuat(r.keys[2].q, 0, 0, 0, 1);
    // Along one great circle the controls sit a third of a key's step either side
    // (in half angles: 45 - 15 and 45 + 15 degrees), the ends a third towards their neighbour.
    expectQuat(r.keys[1].inControl, c30, 0, 0, c60, 1e-5f);
    expectQuat(r.keys[1].outControl, c60, 0, 0, c30, 1e-5f);
    expectQuat(r.keys[0].outControl, c15, 0, 0, c75, 1e-5f);
    expectQuat(r.keys[2].inControl, c75, 0, 0, c15, 1e-5f);

    const RotationTrack& two = s.objects[1].asset.rotationTrack;
    ASSERT_EQ(two.count, 2);
    expectQuat(two.keys[1].q, c45, 0, 0, c45);
    // Two keys: no controls derived, they stay the keys themselves.
    expectQuat(two.keys[0].outControl, 1, 0, 0, 0);
    expectQuat(two.keys[1].inControl, c45, 0, 0, c45);

    expectQuat(s.objects[2].asset.rotationTrack.keys[1].q, 0.5f, 0.5f, 0.5f, 0.5f);
}

TEST(Keyframer, CameraAndLightTracks) {
    Scene s = loadAccepted(modelFile(
        {camera("Cam", {1, 2, 3}, {4, 5, 6}, 0.5f, 35), light("Lamp", {7, 8, 9}, {colour(1, 0.5f, 0.25f)})},
        {node(ck::CameraNode, "Cam", ck::NoParent,
              {track(ck::PositionTrack, {positionKey(0, 1, 2, 3), positionKey(9, 2, 2, 3)}),
               track(ck::FovTrack, {{0, 0, {}, {45}}}), track(ck::RollTrack, {{0, 0, {}, {-3}}, {4, 0, {}, {3}}}),
               // Rotation and scale do not belong to cameras.
               track(ck::RotationTrack, {{0, 0, {}, {1, 0, 0, 1}}})}),
         node(ck::TargetNode, "Cam", ck::NoParent, {track(ck::PositionTrack, {positionKey(0, 4, 5, 6)})}),
         node(ck::LightNode, "Lamp", ck::NoParent, {track(ck::PositionTrack, {positionKey(3, 7, 8, 10)})})}));
    ASSERT_EQ(s.cameras.size(), 1u);
    const Camera& c = s.cameras[0];
    EXPECT_EQ(c.name, "Cam");
    EXPECT_EQ(c.target.z, 6.0f);
    EXPECT_EQ(c.roll, 0.5f);
    EXPECT_EQ(c.lens, 35.0f);
    EXPECT_EQ(c.zScale, 1.0f);
    EXPECT_EQ(c.positionTrack.count, 2);
    ASSERT_EQ(c.targetTrack.count, 1);
    EXPECT_EQ(c.targetTrack.keys[0].value.y, 5.0f);
    ASSERT_EQ(c.fovTrack.count, 1);
    EXPECT_EQ(c.fovTrack.keys[0].value.x, 45.0f);
    ASSERT_EQ(c.rollTrack.count, 2);
    EXPECT_EQ(c.rollTrack.keys[1].value.x, 3.0f);
    EXPECT_EQ(c.rollTrack.keys[1].value.y, 0.0f);
    ASSERT_EQ(s.lights.size(), 1u);
    ASSERT_EQ(s.lights[0].positionTrack.count, 1);
    EXPECT_EQ(s.lights[0].positionTrack.keys[0].frame, 3);
    EXPECT_EQ(s.lights[0].positionTrack.keys[0].value.z, 10.0f);
    EXPECT_TRUE(s.objects.empty());
}

TEST(Keyframer, DummiesTakeTheirInstanceNamesAndPivots) {
    Scene s = loadAccepted(modelFile(
        {cube("Box")},
        {node(ck::ObjectNode, "$$$DUMMY", ck::NoParent,
              {chunk(ck::InstanceName, {name("Handle")}), chunk(ck::Pivot, {floats({1, 2, 3})}),
               track(ck::PositionTrack, {positionKey(0, 5, 5, 5)})}),
         node(ck::ObjectNode, "Box", 0, {chunk(ck::Pivot, {floats({0.5f, 0, 0})})})}));
    ASSERT_EQ(s.objects.size(), 2u);
    const Object& d = s.objects[1];
    EXPECT_EQ(d.asset.name, "Handle");
    EXPECT_TRUE(d.asset.isDummy);
    EXPECT_FALSE(d.lastFrame.visible);
    EXPECT_EQ(d.asset.vertexCount, 0);
    EXPECT_FALSE(d.asset.hasBounds);
    EXPECT_EQ(d.asset.positionTrack.count, 1);
    // Identity moved by the pivot, and the inverse moving back.
    EXPECT_EQ(d.asset.meshMatrix.m[12], -1.0f);
    EXPECT_EQ(d.asset.meshMatrix.m[14], -3.0f);
    EXPECT_EQ(d.asset.meshMatrixInverse.m[13], 2.0f);
    EXPECT_EQ(d.asset.meshMatrix.m[0], 1.0f);
    // The box's node came after the dummy's and names it as parent.
    EXPECT_EQ(s.objects[0].asset.parentName, "Handle");
    EXPECT_EQ(s.objects[0].asset.parentId, 0);
    EXPECT_EQ(s.objects[0].asset.meshMatrix.m[12], -0.5f);
}

TEST(Keyframer, ParentsFollowFromTheOrderOfTheNodes) {
    // Each case: node names with their parent indices, in file order, and the parent
    // name each object ends with (objects are named A..E).
    struct N {
        const char* name;
        uint16_t parent;
    };
    const struct {
        const char* what;
        std::vector<N> nodes;
        std::vector<std::string> parents;  // for A, B, C, D, E
    } cases[] = {
        {"roots", {{"A", ck::NoParent}, {"B", ck::NoParent}}, {"", "", "", "", ""}},
        {"chain", {{"A", ck::NoParent}, {"B", 0}, {"C", 1}, {"D", 2}}, {"", "A", "B", "C", ""}},
        {"siblings", {{"A", ck::NoParent}, {"B", 0}, {"C", 0}}, {"", "A", "A", "", ""}},
        {"back up two levels", {{"A", ck::NoParent}, {"B", 0}, {"C", 1}, {"D", 0}}, {"", "A", "B", "A", ""}},
        {"a root after children", {{"A", ck::NoParent}, {"B", 0}, {"C", ck::NoParent}, {"D", 2}}, {"", "A", "", "C", ""}},
        // C's index is below B's, and no node up from B has it: no parent.
        {"walk finds nothing", {{"A", ck::NoParent}, {"B", 5}, {"C", 3}}, {"", "A", "", "", ""}},
        // A and B end up naming each other; E's walk goes round and round.
        {"walk in a loop", {{"A", ck::NoParent}, {"B", 5}, {"A", 6}, {"E", 2}}, {"B", "A", "", "", ""}},
        // A node naming no object changes nothing, not even the previous node.
        {"unknown node", {{"A", ck::NoParent}, {"Ghost", 0}, {"B", 0}}, {"", "A", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes nodes;
        for (const N& n : c.nodes) nodes = cat({nodes, node(ck::ObjectNode, n.name, n.parent)});
        Scene s = loadAccepted(modelFile({cube("A"), cube("B"), cube("C"), cube("D"), cube("E")}, {nodes}));
        ASSERT_EQ(s.objects.size(), 5u);
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(s.objects[i].asset.parentName, c.parents[i]) << s.objects[i].asset.name;
    }
}

TEST(Keyframer, ChunksNamingNoRecordAreSkipped) {
    Scene s = loadAccepted(modelFile(
        {cube("Box"), camera("Cam", {}, {0, 0, 1}, 0, 50)},
        {// An instance name with no object found before it renames nothing.
         node(ck::ObjectNode, "Nobody", ck::NoParent,
              {chunk(ck::InstanceName, {name("Box")}), chunk(ck::Pivot, {floats({1, 1, 1})}),
               track(ck::PositionTrack, {positionKey(0, 1, 1, 1)})}),
         node(ck::CameraNode, "NoCam", ck::NoParent, {track(ck::FovTrack, {{0, 0, {}, {10}}})}),
         node(ck::LightNode, "NoLight", ck::NoParent, {track(ck::PositionTrack, {positionKey(0, 1, 1, 1)})}),
         node(ck::ObjectNode, "Box", ck::NoParent, {})}));
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.objects[0].asset.name, "Box");
    // The skipped instance name left "Nobody" current: the pivot and the track that
    // follow it claim nothing either.
    EXPECT_EQ(s.objects[0].asset.positionTrack.count, 0);
    EXPECT_EQ(s.objects[0].asset.meshMatrix.m[12], 0.0f);
    EXPECT_EQ(s.cameras[0].fovTrack.count, 0);
    EXPECT_TRUE(s.lights.empty());
}

TEST(Keyframer, KeyCountsLargerThanTheDataKeepWholeKeys) {
    // Claims 1000 keys; two whole ones and part of a third end the chunk and the file.
    Bytes keys = trackClaiming(ck::PositionTrack, 1000,
                               {positionKey(0, 1, 2, 3), {7, ck::KeyTension | ck::KeyBias, {0.2f, 0.1f}, {4, 5, 6}}});
    const Bytes partKey = cat({u32(9), u16(ck::KeyTension), floats({0.3f, 1, 2})});
    keys = chunk(ck::PositionTrack, {Bytes(keys.begin() + ck::HeaderBytes, keys.end()), partKey});
    const Bytes file = modelFile({cube("Box")}, {node(ck::ObjectNode, "Box", ck::NoParent, {keys})});
    Scene s = loadAccepted(file);
    const KeyTrack& t = s.objects[0].asset.positionTrack;
    ASSERT_EQ(t.count, 2);
    EXPECT_EQ(t.keys[1].tangentScale, 0.2f);
    EXPECT_EQ(t.keys[1].value.x, 4.0f);
    // A count of 2^32 - 1 on a short track allocates by the data, not the count.
    Scene h = loadAccepted(modelFile({cube("Box")}, {node(ck::ObjectNode, "Box", ck::NoParent,
                                                           {trackClaiming(ck::RotationTrack, 0xFFFFFFFF, {})})}));
    EXPECT_EQ(h.objects[0].asset.rotationTrack.count, 0);
    EXPECT_TRUE(h.objects[0].asset.rotationTrack.keys.empty());
}
