// Draws one scene into the current frame at a timeline frame: lights, fog, camera,
// the opaque objects with their copies, shadows, blended objects and fur,
// particles, glows and flares, and refracting objects last. Drawing one object is
// the object renderer's job; the effects it calls out to are in scene_effects.h.
#pragma once
#include <array>
#include <cstdint>

#include "render/object_renderer.h"
#include "render/scene.h"

// A camera whose view is unusable (eye on target, or looking along z) is searched
// forward at most this many frames for a usable one.
constexpr int32_t CameraSearchFrames = 10000;
// COPY grids: at most this many copies on each side of the object, per axis.
constexpr int32_t MaxCopyCount = 16;

// frame - previousFrame frames have passed since the last call (0: a redraw).
void renderScene(Scene& scene, int32_t frame, int32_t previousFrame);
// Places the active camera (eye, target, roll) and multiplies it onto the modelview matrix.
void setupCamera(Scene& scene, int32_t frame);
// The camera's view direction with the right and up axes across it that glows,
// flares and particles face the viewer with.
struct BillboardAxes {
    Vec3 dir, right, up;
};
BillboardAxes billboardAxes(const Camera& camera);
// Multiplies the current matrix by the object's animated transform and its parents'.
void applyObjectTransform(const Scene& scene, int32_t objectIndex, int32_t frame, bool withMeshMatrix,
                          bool inverse);
// The scene's lights in the local space of one object (one copy of it).
LightTable computeLocalLightPositions(const Scene& scene, int32_t objectIndex, int32_t frame, const Vec3& copyOffset);
// Moves the lights along their tracks, hands them to GL and projects them to the screen.
void placeLights(Scene& scene, int32_t frame);
// A light's diffuse colour at a frame: base colour plus the pulse, each channel in 0..1, alpha 1.
std::array<float, 4> pulsedLightColour(const Light& light, int32_t frame);

// One axis of a COPY grid: copies run from -half to +half (none when half < 0).
struct CopyAxis {
    int32_t half = 0;
    float count = 0.0f;         // the count the texture offsets use (held to the cap)
    float textureScale = 1.0f;  // copyTextureScale / (count x 2 + 1), 1 when that is 0
};
CopyAxis copyAxis(float count, float copyTextureScale);
