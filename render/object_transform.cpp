// Object transforms with their parents, forward (drawing) and inverse (lights in
// the object's local space).
#include "render/object_transform.h"

#include <algorithm>
#include <cmath>

namespace {

// The tracks at one frame; empty tracks give the rest pose.
struct Pose {
    Vec3 position;
    Quaternion rotation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    // Without any keyframer data the vertices are where the file put them: the mesh
    // matrix would move them into a local frame that no track places again.
    bool placed = false;
};

Pose poseAt(const Object& o, int32_t frame) {
    Pose p;
    trackEvaluate(o.positionTrack, frame, p.position);
    rotationTrackEvaluate(o.rotationTrack, frame, p.rotation);
    trackEvaluate(o.scaleTrack, frame, p.scale);
    p.placed = o.positionTrack.count > 0 || o.rotationTrack.count > 0 || o.scaleTrack.count > 0;
    return p;
}

float inverseFactor(float s) { return s != 0.0f ? 1.0f / s : 0.0f; }

bool isZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

void ownForward(Matrix4& m, const Object& o, int32_t frame, bool withMeshMatrix, const ShellSway& sway) {
    const Pose p = poseAt(o, frame);
    matrixTranslate(m, p.position.x, p.position.y, p.position.z);
    if (sway.scale != 0.0f && !isZero(sway.displacement)) {
        // Shells sway about the box centre, not the object origin.
        const Vec3 k = (o.boundingCorners[7] - o.boundingCorners[0]) * 0.5f;
        const Vec3& d = sway.displacement;
        Vec3 axis = d;
        const float angle = 60.0f * vec3Length(axis);
        vec3Normalize(axis);
        matrixTranslate(m, k.x, k.y, k.z);
        matrixScale(m, 1.0f + d.x, 1.0f + d.y, 1.0f + d.z);
        matrixRotate(m, angle, axis.x, axis.y, axis.z);
        matrixTranslate(m, -k.x, -k.y, -k.z);
    }
    m = matrixMultiply(m, quatToMatrix(p.rotation));
    matrixScale(m, p.scale.x + sway.scale, p.scale.y + sway.scale, p.scale.z + sway.scale);
    if (withMeshMatrix && p.placed) {
        m = matrixMultiply(m, o.meshMatrix);
        matrixTranslate(m, o.pivot.x, o.pivot.y, o.pivot.z);
    }
}

void ownInverse(Matrix4& m, const Object& o, int32_t frame, bool withMeshMatrix) {
    const Pose p = poseAt(o, frame);
    if (withMeshMatrix && p.placed) {
        matrixTranslate(m, -o.pivot.x, -o.pivot.y, -o.pivot.z);
        m = matrixMultiply(m, o.meshMatrixInverse);
    }
    // A scale animated from zero has no inverse at that frame; 0 keeps the matrix finite.
    matrixScale(m, inverseFactor(p.scale.x), inverseFactor(p.scale.y), inverseFactor(p.scale.z));
    m = matrixMultiply(m, quatToMatrix(quatConjugate(p.rotation)));
    matrixTranslate(m, -p.position.x, -p.position.y, -p.position.z);
}

// The first object named as i's parent, or -1.
int32_t parentOf(const Scene& scene, int32_t i) {
    const std::string& name = scene.objects[size_t(i)].parentName;
    if (name.empty()) return -1;
    for (size_t j = 0; j < scene.objects.size(); ++j)
        if (scene.objects[j].name == name) return int32_t(j);
    return -1;
}

// The parent of the object `depth` steps above `start`, or -1 when there is none or
// it is already in the chain (a loop of names, or a name that finds the object itself).
int32_t nextInChain(const Scene& scene, int32_t start, int32_t current, int32_t depth) {
    if (depth + 1 >= int32_t(scene.objects.size())) return -1;
    const int32_t p = parentOf(scene, current);
    if (p < 0) return -1;
    for (int32_t k = start, d = 0; d <= depth && k >= 0; ++d) {
        if (k == p) return -1;
        k = parentOf(scene, k);
    }
    return p;
}

void forwardChain(Matrix4& m, const Scene& scene, int32_t start, int32_t i, int32_t depth, int32_t frame,
                  bool withMeshMatrix, const ShellSway& sway) {
    const int32_t p = nextInChain(scene, start, i, depth);
    if (p >= 0) forwardChain(m, scene, start, p, depth + 1, frame, false, ShellSway{});
    ownForward(m, scene.objects[size_t(i)], frame, withMeshMatrix, sway);
}

void inverseChain(Matrix4& m, const Scene& scene, int32_t start, int32_t i, int32_t depth, int32_t frame,
                  bool withMeshMatrix) {
    ownInverse(m, scene.objects[size_t(i)], frame, withMeshMatrix);
    const int32_t p = nextInChain(scene, start, i, depth);
    if (p >= 0) inverseChain(m, scene, start, p, depth + 1, frame, false);
}

}  // namespace

void multiplyObjectTransform(Matrix4& m, const Scene& scene, int32_t objectIndex, int32_t frame, bool withMeshMatrix,
                             const ShellSway& sway) {
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return;
    forwardChain(m, scene, objectIndex, objectIndex, 0, frame, withMeshMatrix, sway);
}

LightTable localLightPositions(const Scene& scene, const FrameView& view, int32_t objectIndex, int32_t frame,
                               const Vec3& copyOffset) {
    LightTable table{};
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return table;
    Matrix4 m;
    // Soft bodies keep their vertices in scene space and are drawn without their
    // transform, so their lights are only moved by the copy offset.
    if (!scene.objects[size_t(objectIndex)].flex) inverseChain(m, scene, objectIndex, objectIndex, 0, frame, true);
    matrixTranslate(m, -copyOffset.x, -copyOffset.y, -copyOffset.z);
    const Matrix4 t = matrixTranspose(m);
    for (int32_t i = 0; i < view.lightCount; ++i) table[size_t(i)] = transformPoint(view.lights[size_t(i)].position, t);
    return table;
}
