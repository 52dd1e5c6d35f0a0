// Source to file to the player's model loader: the loaded scene holds what the
// source says (objects and their order, geometry, texture coordinates, flags,
// matrices, pivots, parents, tracks with absolute rotations, cameras, lights).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model_test_util.h"
#include "models/load3ds.h"
#include "render/keytrack.h"

namespace {

// Wheel names Arm as its parent before Arm appears, so a parent may be named ahead of its block.
// Lone has no keys and no parent, which the drawnAt check relies on. Spare has no lines, so every
// track takes its default. Dummies A to F form a tree under A: B holds C (which holds D) and E,
// and F is A's second child. The 200-degree key has an axis of length above one, which the reader
// makes unit length.
const char* const Source = R"(ambient 0.2 0.3 0.4
frames 3 90
mesh Base
  grid size 4 4 segments 2 2
  flags 0x0103
  v 5 5 5  0.25 0.75
  f 0 1 9 0x8007
  origin 1 0 0
  axes 0 1 0  -1 0 0  0 0 1
  pivot 0.5 0 0
  key position 0   1 0 0
  key position 30  2 0 0 tension 0
  key position 60  3 1 0 tension 0.25 continuity 0.5 bias -1 easeto 1 easefrom 0.5
  key scale 0 1 1 1
  key scale 90 2 2 2 continuity 0.5
  key rotation 0 30 1 0 0
  key rotation 45 200 0 1 1
mesh Wheel
  torus segments 8 sides 4
  parent Arm
  key rotation 0   0 0 0 1
  key rotation 30  120 0 0 1
  key rotation 60  240 0 0 1
  key rotation 90  350 0 1 0
dummy Arm
  parent Base
  pivot 1 2 3
  key position 0 0 0 2
mesh Lone
  box size 1 2 3 at 4 5 6
  origin 4 5 6
  axes 0 0 1  1 0 0  0 1 0
  pivot 0.25 -0.5 1
dummy Spare
mesh Twig
  cylinder segments 5 caps no
  parent Base
dummy A
dummy B
  parent A
dummy C
  parent B
dummy D
  parent C
dummy E
  parent B
dummy F
  parent A
camera Eye
  position 0 -10 2
  target 0 0 1
  roll 3
  lens 28
  key position 0 0 -10 2
  key position 50 5 -5 2 tension 0.75
  key target 0 0 0 1
  key fov 0 60
  key fov 90 30
  key roll 10 -5
light L1
  position 1 2 3
  colour 0.5 0.6 0.7
light L2
  key position 0 -1 -2 -3
  key position 9 -4 -5 -6
)";

// Linear search by name that returns the first match, or null when no object has that name;
// callers ASSERT_NE on the result before using it.
const Object* findObject(const Scene& s, const std::string& name) {
    for (const Object& o : s.objects)
        if (o.asset.name == name) return &o;
    return nullptr;
}

// The key track as the source gives it (or the one default key) against the loaded one.
void expectTrack(const KeyTrack& t, const SourceTrack& src, size_t values, const std::array<float, 3>& fallback) {
    // A source track with no keys must load as exactly one key at frame 0 that holds `fallback`.
    // For meshes the caller skips keyless position tracks, because their default placement is
    // checked through drawnAt instead.
    if (src.keys.empty()) {
        ASSERT_EQ(t.count, 1);
        EXPECT_EQ(t.keys[0].frame, 0);
        EXPECT_EQ(t.keys[0].value.x, fallback[0]);
        EXPECT_EQ(t.keys[0].value.y, fallback[1]);
        EXPECT_EQ(t.keys[0].value.z, fallback[2]);
        return;
    }
    ASSERT_EQ(t.count, int32_t(src.keys.size()));
    for (size_t i = 0; i < src.keys.size(); ++i) {
        SCOPED_TRACE(i);
        const SourceKey& k = src.keys[i];
        EXPECT_EQ(t.keys[i].frame, k.frame);
        // Tension becomes tangentScale, and a key without a tension setting expects 0.5. For
        // example, Base's "key position 30 2 0 0 tension 0" expects 0, not 0.5. spline is indexed
        // by setting rather than packed, so tension is always spline[0].
        EXPECT_EQ(t.keys[i].tangentScale, (k.splineFlags & SplineTension) ? k.spline[0] : 0.5f);
        EXPECT_EQ(t.keys[i].value.x, float(k.value[0]));
        // Single-value tracks (fov, roll) carry their value in x only, and y and z must load as
        // zero.
        EXPECT_EQ(t.keys[i].value.y, values > 1 ? float(k.value[1]) : 0.0f);
        EXPECT_EQ(t.keys[i].value.z, values > 1 ? float(k.value[2]) : 0.0f);
    }
}

// Where the player draws point v of an object without a parent at `frame`: the
// object transform (position, rotation, scale), the mesh matrix, the pivot.
Vec3 drawnAt(const Object& o, const Vec3& v, int32_t frame) {
    Vec3 pos, scale{1, 1, 1};
    Quaternion q;
    trackEvaluate(o.asset.positionTrack, frame, pos);
    trackEvaluate(o.asset.scaleTrack, frame, scale);
    rotationTrackEvaluate(o.asset.rotationTrack, frame, q);
    auto apply = [](const Matrix4& m, const Vec3& p) {
        // The matrix is column-major: m[0..2] is the column that multiplies x, and m[12..14] is
        // the translation. The sum runs in double and is rounded once to float.
        return Vec3{float(double(m.m[0]) * p.x + double(m.m[4]) * p.y + double(m.m[8]) * p.z + m.m[12]),
                    float(double(m.m[1]) * p.x + double(m.m[5]) * p.y + double(m.m[9]) * p.z + m.m[13]),
                    float(double(m.m[2]) * p.x + double(m.m[6]) * p.y + double(m.m[10]) * p.z + m.m[14])};
    };
    // The order is: add the object's pivot to the vertex, apply the mesh matrix, scale per
    // component, rotate, then add the position. Tracing Lone with v = (4, 5, 6): v + pivot = v -
    // origin = (0, 0, 0). The mesh matrix then gives (-0.25, 0.5, -1), which is minus the
    // keyframer pivot.
    Vec3 p = apply(o.asset.meshMatrix, v + o.asset.pivot);
    p = {p.x * scale.x, p.y * scale.y, p.z * scale.z};
    return pos + apply(quatToMatrix(q), p);
}

}  // namespace

// Covers the whole chain in one pass: the source is parsed, written to bytes by writeModelFile,
// and read back by the player's load3dsBytes. Every later check compares the loaded Scene with the
// parsed ModelSource.
TEST(ModelRoundTrip, TheLoadedSceneHoldsWhatTheSourceSays) {
    ModelSource src = modeltest::parse(Source);
    const std::vector<uint8_t> bytes = writeModelFile(src);
    Scene scene;
    const Load3dsResult r = load3dsBytes(bytes.data(), bytes.size(), scene);
    ASSERT_TRUE(r.ok) << r.error;

    EXPECT_EQ(scene.ambient, (std::array<float, 3>{0.2f, 0.3f, 0.4f}));
    // "frames 3 90" sets both ends of the keyframe range directly.
    EXPECT_EQ(scene.keyframeStart, 3);
    EXPECT_EQ(scene.keyframeEnd, 90);

    // Meshes in the order of the source, then the dummies depth first.
    std::vector<std::string> names;
    for (const Object& o : scene.objects) names.push_back(o.asset.name);
    // All four meshes come first in text order, even though Wheel's parent Arm is a dummy. Then
    // come the dummies: Arm and Spare, then A's tree depth first (A, B, C, D, E, F).
    EXPECT_EQ(names, (std::vector<std::string>{"Base", "Wheel", "Lone", "Twig", "Arm", "Spare", "A", "B", "C", "D", "E",
                                               "F"}));

    // Each object is looked up by name, so this check does not depend on the order tested above.
    for (const SourceObject& s : src.objects) {
        SCOPED_TRACE(s.name);
        const Object* o = findObject(scene, s.name);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->asset.isDummy, s.isDummy);
        EXPECT_EQ(o->asset.parentName, s.parent);
        if (!s.isDummy) {
            ASSERT_EQ(o->asset.vertexCount, int32_t(s.vertices.size()));
            ASSERT_EQ(o->asset.faceCount, int32_t(s.faceFlags.size()));
            // The count equals the vertex count only when the source gave texture coordinates, and
            // is zero otherwise.
            EXPECT_EQ(o->asset.texCoordCount, s.hasTexCoords ? o->asset.vertexCount : 0);
            for (size_t i = 0; i < s.vertices.size(); ++i) {
                EXPECT_TRUE(vec3Equal(o->asset.vertices[i], s.vertices[i])) << i;
                EXPECT_EQ(o->asset.texCoords[2 * i], s.texCoords[2 * i]) << i;
                EXPECT_EQ(o->asset.texCoords[2 * i + 1], s.texCoords[2 * i + 1]) << i;
            }
            for (size_t i = 0; i < s.faces.size(); ++i) EXPECT_EQ(o->asset.faces[i], int32_t(s.faces[i])) << i;
            EXPECT_EQ(o->asset.faceFlags, s.faceFlags);
            // Mesh matrix: the axes as rows, translated by minus the keyframer pivot;
            // the object's pivot is minus the origin.
            for (int axis = 0; axis < 3; ++axis) {
                const Vec3& a = s.axes[size_t(axis)];
                // Element `axis` of columns 0, 1 and 2 forms row `axis`, so each source axis
                // becomes a matrix row. Base's axes 0 1 0 give m[0] = 0, m[4] = 1, m[8] = 0.
                EXPECT_EQ(o->asset.meshMatrix.m[axis], a.x);
                EXPECT_EQ(o->asset.meshMatrix.m[axis + 4], a.y);
                EXPECT_EQ(o->asset.meshMatrix.m[axis + 8], a.z);
            }
            // For Base, pivot 0.5 0 0 gives m[12] = -0.5, and origin 1 0 0 gives asset.pivot.x =
            // -1.
            EXPECT_EQ(o->asset.meshMatrix.m[12], -s.pivot.x);
            EXPECT_EQ(o->asset.meshMatrix.m[13], -s.pivot.y);
            EXPECT_EQ(o->asset.meshMatrix.m[14], -s.pivot.z);
            EXPECT_EQ(o->asset.pivot.x, -s.origin.x);
            EXPECT_EQ(o->asset.pivot.y, -s.origin.y);
            EXPECT_EQ(o->asset.pivot.z, -s.origin.z);
        }
        // Default position keys are checked through where the mesh is drawn, below.
        if (!s.positionKeys.keys.empty() || s.isDummy) expectTrack(o->asset.positionTrack, s.positionKeys, 3, {0, 0, 0});
        expectTrack(o->asset.scaleTrack, s.scaleKeys, 3, {1, 1, 1});
        const RotationTrack& rt = o->asset.rotationTrack;
        if (s.rotationKeys.keys.empty()) {
            // A keyless rotation track is only checked for having one key; its value is covered by
            // the drawnAt check on Lone.
            ASSERT_EQ(rt.count, 1);
        } else {
            ASSERT_EQ(rt.count, int32_t(s.rotationKeys.keys.size()));
            for (size_t i = 0; i < s.rotationKeys.keys.size(); ++i) {
                const SourceKey& k = s.rotationKeys.keys[i];
                // The angle converts from degrees to radians. Each key is compared with its own
                // axis and angle alone, not combined with earlier keys. distance does not treat q
                // and -q as equal, so the 200-degree key (w = cos 100°, below zero) must keep its
                // sign.
                const modeltest::Q want =
                    modeltest::axisAngle(k.value[0] * std::numbers::pi / 180, k.value[1], k.value[2], k.value[3]);
                const Quaternion& got = rt.keys[i].q;
                EXPECT_EQ(rt.keys[i].frame, k.frame);
                EXPECT_LT(modeltest::distance({got.w, got.x, got.y, got.z}, want), 1e-6) << i;
            }
        }
    }

    // A mesh without keys and without a parent is drawn where its vertices are,
    // with its turned axes, its origin and its pivot.
    const Object& lone = *findObject(scene, "Lone");
    // src.objects keeps text order with dummies included (Base, Wheel, Arm, Lone), so index 3 is
    // Lone. Frames 0 and 45 must both put every vertex back where the source has it.
    for (int32_t frame : {0, 45}) {
        for (const Vec3& v : src.objects[3].vertices) {
            const Vec3 p = drawnAt(lone, v, frame);
            EXPECT_NEAR(p.x, v.x, 1e-5);
            EXPECT_NEAR(p.y, v.y, 1e-5);
            EXPECT_NEAR(p.z, v.z, 1e-5);
        }
    }

    ASSERT_EQ(scene.cameras.size(), 1u);
    const Camera& eye = scene.cameras[0];
    const SourceCamera& se = src.cameras[0];
    EXPECT_EQ(eye.name, "Eye");
    EXPECT_TRUE(vec3Equal(eye.position, se.position));
    EXPECT_TRUE(vec3Equal(eye.target, se.target));
    // Both roll and lens are given directly in Eye's block.
    EXPECT_EQ(eye.roll, 3.0f);
    EXPECT_EQ(eye.lens, 28.0f);
    {
        SCOPED_TRACE("camera position");
        // Every Eye track has keys, so the empty fallback is never used here.
        expectTrack(eye.positionTrack, se.positionKeys, 3, {});
    }
    {
        SCOPED_TRACE("camera target");
        expectTrack(eye.targetTrack, se.targetKeys, 3, {});
    }
    {
        SCOPED_TRACE("camera fov");
        expectTrack(eye.fovTrack, se.fovKeys, 1, {});
    }
    {
        SCOPED_TRACE("camera roll");
        expectTrack(eye.rollTrack, se.rollKeys, 1, {});
    }

    ASSERT_EQ(scene.lights.size(), 2u);
    EXPECT_EQ(scene.lights[0].name, "L1");
    EXPECT_TRUE(vec3Equal(scene.lights[0].position, Vec3{1, 2, 3}));
    EXPECT_EQ(scene.lights[0].colour, (std::array<float, 3>{0.5f, 0.6f, 0.7f}));
    // L1 has no keys, so its track must be one key at frame 0 that holds its position line, 1 2 3.
    expectTrack(scene.lights[0].positionTrack, {}, 3, {1, 2, 3});
    EXPECT_EQ(scene.lights[1].name, "L2");
    // L2 has no position line, so its position comes from its first key, and its colour defaults
    // to white.
    EXPECT_TRUE(vec3Equal(scene.lights[1].position, Vec3{-1, -2, -3}));
    EXPECT_EQ(scene.lights[1].colour, (std::array<float, 3>{1, 1, 1}));
    expectTrack(scene.lights[1].positionTrack, src.lights[1].positionKeys, 3, {});
}
