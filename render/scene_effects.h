// Calls from the scene pass and the object renderer into the effects that come
// later (shadows, bump and refraction maps). Each body says which effect fills it;
// until then they leave the object as it is.
#pragma once
#include <cstdint>

#include "render/object_renderer.h"
#include "render/scene.h"

// Object renderer hooks.
// A caster outside the view: whether one of its shadows can still reach the screen
// (fills the object's lightShadows). False while shadows are not drawn.
bool offscreenShadowNeeded(Object& object, const Scene& scene);
// Per-light shadow flags and the light bits of faceFlags of a caster.
void updateShadowMasks(Object& object, const Scene& scene, int32_t frame, const LightTable& lights);
// Bump light vectors or shifted coordinates, and the animated bump image.
void updateBumpVectors(Object& object, const Scene& scene, int32_t frame, const LightTable& lights);
// Screen copy behind a refracting object and its screen-projected coordinates.
void updateRefraction(Object& object, const Scene& scene, int32_t frame, const LightTable& lights);
// The base passes of a bump-mapped object; they end on texture unit 0 with blending off.
void drawBumpBase(Object& object, const Scene& scene, int32_t frame, const LightTable& lights);
