// Object transforms with their parents, kept on the CPU: forward for drawing, and
// inverse for the lights in an object's local space.
#pragma once
#include <cstdint>

#include "render/frame_view.h"
#include "render/scene.h"

// How a fur shell grows and sways about the object's box centre; all zero for the
// object itself.
struct ShellSway {
    Vec3 displacement;
    float scale = 0.0f;
};

// Every object's transform under its parents at a frame, parents first (for the
// frame view; the scene's hierarchy, or one resolved now when it has none).
ObjectTransforms placeObjects(const Scene& scene, int32_t frame);

// m := m x the animated transform of object objectIndex and its parents' at a frame
// (with the object's mesh matrix when withMeshMatrix). A shell's sway applies to the
// object itself, not to its parents. The parents' part comes from the view when it
// was placed at that frame; other frames walk the chain.
void multiplyObjectTransform(Matrix4& m, const Scene& scene, const FrameView& view, int32_t objectIndex, int32_t frame,
                             bool withMeshMatrix, const ShellSway& sway = {});
// The scene's lights (as placed in the view) in the local space of one object, one
// copy of it moved by copyOffset.
LightTable localLightPositions(const Scene& scene, const FrameView& view, int32_t objectIndex, int32_t frame,
                               const Vec3& copyOffset);
