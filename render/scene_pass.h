// Draws one scene into the current frame at a timeline frame: lights, fog, camera,
// the opaque objects with their copies, shadows, blended objects and fur,
// particles, glows and flares, and refracting objects last.
#pragma once
#include <cstdint>

#include "render/object_renderer.h"
#include "render/scene.h"

// frame - previousFrame frames have passed since the last call (0: a redraw).
void renderScene(Scene& scene, int32_t frame, int32_t previousFrame);
// Places the active camera (eye, target, roll) and multiplies it onto the modelview matrix.
void setupCamera(Scene& scene, int32_t frame);
// Multiplies the current matrix by the object's animated transform and its parents'.
void applyObjectTransform(const Scene& scene, int32_t objectIndex, int32_t frame, bool withMeshMatrix,
                          bool inverse);
// The scene's lights in the local space of one object (one copy of it).
LightTable computeLocalLightPositions(const Scene& scene, int32_t objectIndex, int32_t frame, const Vec3& copyOffset);
// Moves the lights along their tracks, hands them to GL and projects them to the screen.
void placeLights(Scene& scene, int32_t frame);
