// The per-frame data the object renderer derives from an object before drawing it:
// blended vertex frames, toon coordinates and the projected bounding box. Pure
// arithmetic apart from the box projection, so tests call it directly.
#pragma once
#include <cstdint>

#include "render/frame_view.h"
#include "render/object_renderer.h"
#include "render/scene.h"

// Where the timeline frame falls among the vertex frames: frame `from` blended
// `t` (0..1) of the way towards frame `to`.
struct VertexFramePick {
    int32_t from = 0;
    int32_t to = 0;
    float t = 0.0f;
};
// frameCount vertex frames of framesPerFrame timeline frames each, looping; computed
// in 64 bits so that frameCount x framesPerFrame cannot overflow. Negative frames
// loop backwards into the cycle.
VertexFramePick pickVertexFrames(int64_t frame, int32_t frameCount, int32_t framesPerFrame);

// Blends the vertex positions between two vertex frames (normals keep theirs); a
// caster's face normals follow as unnormalised cross products. Frames whose size
// differs from the mesh (a flex object's rebuilt mesh) are left alone.
void blendVertexFrames(Object& object, int32_t frame);

// Toon shading: primary s := the sum over the lights facing the vertex (at
// `positions`) of dot(normal, direction to the light); t keeps its value.
void computeToonCoordinates(Object& object, const std::vector<Vec3>& positions, int32_t lightCount, const LightTable& lights);

// Projects the box corners under a modelview matrix with the view's projection and
// viewport, fills cornerScreen and screenFactor, and tells whether any part may be on
// screen.
bool boxMayBeVisible(Object& object, const Matrix4& modelview, const FrameView& view);
