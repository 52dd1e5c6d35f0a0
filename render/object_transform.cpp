// Object transforms with their parents, forward (drawing) and inverse (lights in
// the object's local space).
#include "render/object_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/hierarchy.h"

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
    trackEvaluate(o.asset.positionTrack, frame, p.position);
    rotationTrackEvaluate(o.asset.rotationTrack, frame, p.rotation);
    trackEvaluate(o.asset.scaleTrack, frame, p.scale);
    p.placed = o.asset.positionTrack.count > 0 || o.asset.rotationTrack.count > 0 || o.asset.scaleTrack.count > 0;
    return p;
}

float inverseFactor(float s) { return s != 0.0f ? 1.0f / s : 0.0f; }

bool isZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

void ownForward(Matrix4& m, const Object& o, int32_t frame, bool withMeshMatrix, const ShellSway& sway) {
    const Pose p = poseAt(o, frame);
    matrixTranslate(m, p.position.x, p.position.y, p.position.z);
    if (sway.scale != 0.0f && !isZero(sway.displacement)) {
        // Shells sway about the box centre, not the object origin.
        const Vec3 k = (o.asset.boundingCorners[7] - o.asset.boundingCorners[0]) * 0.5f;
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
        m = matrixMultiply(m, o.asset.meshMatrix);
        matrixTranslate(m, o.asset.pivot.x, o.asset.pivot.y, o.asset.pivot.z);
    }
}

void ownInverse(Matrix4& m, const Object& o, int32_t frame, bool withMeshMatrix) {
    const Pose p = poseAt(o, frame);
    if (withMeshMatrix && p.placed) {
        matrixTranslate(m, -o.asset.pivot.x, -o.asset.pivot.y, -o.asset.pivot.z);
        m = matrixMultiply(m, o.asset.meshMatrixInverse);
    }
    // A scale animated from zero has no inverse at that frame; 0 keeps the matrix finite.
    matrixScale(m, inverseFactor(p.scale.x), inverseFactor(p.scale.y), inverseFactor(p.scale.z));
    m = matrixMultiply(m, quatToMatrix(quatConjugate(p.rotation)));
    matrixTranslate(m, -p.position.x, -p.position.y, -p.position.z);
}

// The chain above object p at a frame the pass did not place: walked from the root down,
// as the pass places it.
void forwardAncestors(Matrix4& m, const Scene& scene, const std::vector<int32_t>& parent, int32_t p, int32_t frame) {
    std::vector<int32_t> chain;
    for (int32_t k = p; k >= 0 && chain.size() < parent.size(); k = parent[size_t(k)]) chain.push_back(k);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) ownForward(m, scene.objects[size_t(*it)], frame, false, {});
}

void inverseAncestors(Matrix4& m, const Scene& scene, const std::vector<int32_t>& parent, int32_t p, int32_t frame) {
    for (size_t steps = 0; p >= 0 && steps < parent.size(); ++steps, p = parent[size_t(p)])
        ownInverse(m, scene.objects[size_t(p)], frame, false);
}

}  // namespace

ObjectTransforms placeObjects(const Scene& scene, int32_t frame) {
    ObjectTransforms t;
    SceneHierarchy resolved;
    const SceneHierarchy* h = &scene.hierarchy;
    if (!hierarchyFits(*h, scene.objects)) {
        resolved = resolveHierarchy(scene.objects);
        h = &resolved;
    }
    t.parent = h->parent;
    t.forward.resize(scene.objects.size());
    t.inverse.resize(scene.objects.size());
    for (const int32_t i : h->order) {
        const int32_t p = h->parent[size_t(i)];
        Matrix4& forward = t.forward[size_t(i)];
        if (p >= 0) forward = t.forward[size_t(p)];
        ownForward(forward, scene.objects[size_t(i)], frame, false, {});
        Matrix4 inverse;
        ownInverse(inverse, scene.objects[size_t(i)], frame, false);
        t.inverse[size_t(i)] = p >= 0 ? matrixMultiply(inverse, t.inverse[size_t(p)]) : inverse;
    }
    return t;
}

namespace {

// The parents' table for this scene: the view's when it was made for it, else resolved now.
const std::vector<int32_t>& parentsFor(const Scene& scene, const FrameView& view, std::vector<int32_t>& scratch) {
    if (view.objects.parent.size() == scene.objects.size() && view.objects.forward.size() == scene.objects.size())
        return view.objects.parent;
    if (hierarchyFits(scene.hierarchy, scene.objects)) return scene.hierarchy.parent;
    scratch = resolveHierarchy(scene.objects).parent;
    return scratch;
}

bool placedByView(const Scene& scene, const FrameView& view, int32_t frame) {
    return frame == view.frame && view.objects.forward.size() == scene.objects.size() &&
           view.objects.inverse.size() == scene.objects.size();
}

}  // namespace

void multiplyObjectTransform(Matrix4& m, const Scene& scene, const FrameView& view, int32_t objectIndex, int32_t frame,
                             bool withMeshMatrix, const ShellSway& sway) {
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return;
    std::vector<int32_t> scratch;
    const int32_t p = parentsFor(scene, view, scratch)[size_t(objectIndex)];
    if (p >= 0) {
        if (placedByView(scene, view, frame)) m = matrixMultiply(m, view.objects.forward[size_t(p)]);
        else forwardAncestors(m, scene, parentsFor(scene, view, scratch), p, frame);
    }
    ownForward(m, scene.objects[size_t(objectIndex)], frame, withMeshMatrix, sway);
}

LightTable localLightPositions(const Scene& scene, const FrameView& view, int32_t objectIndex, int32_t frame,
                               const Vec3& copyOffset) {
    LightTable table{};
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return table;
    Matrix4 m;
    // Soft bodies keep their vertices in scene space and are drawn without their
    // transform, so their lights are only moved by the copy offset.
    if (!scene.objects[size_t(objectIndex)].effects.flex.on) {
        ownInverse(m, scene.objects[size_t(objectIndex)], frame, true);
        std::vector<int32_t> scratch;
        const int32_t p = parentsFor(scene, view, scratch)[size_t(objectIndex)];
        if (p >= 0) {
            if (placedByView(scene, view, frame)) m = matrixMultiply(m, view.objects.inverse[size_t(p)]);
            else inverseAncestors(m, scene, parentsFor(scene, view, scratch), p, frame);
        }
    }
    matrixTranslate(m, -copyOffset.x, -copyOffset.y, -copyOffset.z);
    const Matrix4 t = matrixTranspose(m);
    for (int32_t i = 0; i < view.lightCount; ++i) table[size_t(i)] = transformPoint(view.lights[size_t(i)].position, t);
    return table;
}
