// Object transforms with their parents, forward (drawing) and inverse (lights in
// the object's local space).
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "render/scene_pass.h"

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

bool anyNonZero(const std::array<float, 3>& v) { return v[0] != 0.0f || v[1] != 0.0f || v[2] != 0.0f; }

void ownForward(const Object& o, int32_t frame, bool withMeshMatrix) {
    const Pose p = poseAt(o, frame);
    glTranslatef(p.position.x, p.position.y, p.position.z);
    const bool furShell = o.furMapped && anyNonZero(o.furLayerScale) && anyNonZero(o.furLayerDisplacement);
    if (furShell) {
        // Shells sway about the box centre, not the object origin.
        const Vec3 k = (o.boundingCorners[7] - o.boundingCorners[0]) * 0.5f;
        const auto& d = o.furLayerDisplacement;
        Vec3 axis{d[0], d[1], d[2]};
        const float angle = 60.0f * vec3Length(axis);
        vec3Normalize(axis);
        glTranslatef(k.x, k.y, k.z);
        glScalef(1.0f + d[0], 1.0f + d[1], 1.0f + d[2]);
        glRotatef(angle, axis.x, axis.y, axis.z);
        glTranslatef(-k.x, -k.y, -k.z);
    }
    glMultMatrixf(quatToMatrix(p.rotation).m);
    glScalef(p.scale.x + o.furLayerScale[0], p.scale.y + o.furLayerScale[1], p.scale.z + o.furLayerScale[2]);
    if (withMeshMatrix && p.placed) {
        glMultMatrixf(o.meshMatrix.m);
        glTranslatef(o.pivot.x, o.pivot.y, o.pivot.z);
    }
}

void ownInverse(const Object& o, int32_t frame, bool withMeshMatrix) {
    const Pose p = poseAt(o, frame);
    if (withMeshMatrix && p.placed) {
        glTranslatef(-o.pivot.x, -o.pivot.y, -o.pivot.z);
        glMultMatrixf(o.meshMatrixInverse.m);
    }
    // A scale animated from zero has no inverse at that frame; 0 keeps the matrix finite.
    glScalef(inverseFactor(p.scale.x), inverseFactor(p.scale.y), inverseFactor(p.scale.z));
    glMultMatrixf(quatToMatrix(quatConjugate(p.rotation)).m);
    glTranslatef(-p.position.x, -p.position.y, -p.position.z);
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

void forwardChain(const Scene& scene, int32_t start, int32_t i, int32_t depth, int32_t frame, bool withMeshMatrix) {
    const int32_t p = nextInChain(scene, start, i, depth);
    if (p >= 0) forwardChain(scene, start, p, depth + 1, frame, false);
    ownForward(scene.objects[size_t(i)], frame, withMeshMatrix);
}

void inverseChain(const Scene& scene, int32_t start, int32_t i, int32_t depth, int32_t frame, bool withMeshMatrix) {
    ownInverse(scene.objects[size_t(i)], frame, withMeshMatrix);
    const int32_t p = nextInChain(scene, start, i, depth);
    if (p >= 0) inverseChain(scene, start, p, depth + 1, frame, false);
}

}  // namespace

void applyObjectTransform(const Scene& scene, int32_t objectIndex, int32_t frame, bool withMeshMatrix,
                          bool inverse) {
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return;
    if (inverse) inverseChain(scene, objectIndex, objectIndex, 0, frame, withMeshMatrix);
    else forwardChain(scene, objectIndex, objectIndex, 0, frame, withMeshMatrix);
}

LightTable computeLocalLightPositions(const Scene& scene, int32_t objectIndex, int32_t frame,
                                      const Vec3& copyOffset) {
    LightTable table{};
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return table;
    glPushMatrix();
    glLoadIdentity();
    // Soft bodies keep their vertices in scene space and are drawn without their
    // transform, so their lights are only moved by the copy offset.
    if (!scene.objects[size_t(objectIndex)].flex) applyObjectTransform(scene, objectIndex, frame, true, true);
    glTranslatef(-copyOffset.x, -copyOffset.y, -copyOffset.z);
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    glPopMatrix();
    const Matrix4 t = matrixTranspose(m);
    const size_t n = std::min(scene.lights.size(), table.size());
    for (size_t i = 0; i < n; ++i) table[i] = transformPoint(scene.lights[i].position, t);
    return table;
}
