// Stencil shadow volumes: which lights throw a caster's shadow this frame, the light
// bits of its faces, the extruded silhouette quads, and the pass that counts them
// into the stencil buffer and darkens what they cover. Placing the lights on screen
// is the light placement's job; drawing the casters is the object renderer's.
#pragma once
#include <cstdint>

#include "render/frame_view.h"
#include "render/scene.h"

// How far silhouette edges are pulled away from the light, in object units.
constexpr float ShadowExtrusion = 100.0f;

// The bit of ObjectFrame::faceLights that says a face looks at light i.
constexpr uint8_t faceLightBit(int32_t light) { return uint8_t(1u << light); }

// A visible caster: fills lightShadows from its projected box (cornerScreen) and the
// lights' screen positions. Casters without a frustum test throw every shadow; a box
// spanning the screen centre on both axes and reaching behind the near plane throws none.
void decideShadowLights(Object& object, const FrameView& view);

// A caster outside the view: fills lightShadows with the lights whose shadow of it
// may still reach the screen, and says whether there is any.
bool offscreenCasterNeeded(Object& object, const FrameView& view);

// Rewrites bit i of every face's light bits (lastFrame.faceLights), the face's first
// corner taken from `positions`, for each light i in
// lightShadows: set when the face looks at the light (given in the object's local
// space). The bits of lights without a shadow are kept.
void updateFaceLightMasks(Object& object, const std::vector<Vec3>& positions, const LightTable& lights, int32_t lightCount);

// The extruded silhouette quads of one caster for light lightIndex, or for every light
// when lightIndex < 0, as triangle strips in the caster's local space. Returns the
// number of quads. Dummies, hidden objects and meshes without an edge list give none.
int32_t drawShadowVolume(const Scene& scene, int32_t objectIndex, const LightTable& lights, int32_t lightIndex);

// One round of counting: the volumes of every visible caster (for light lightIndex, or
// all lights when < 0) added into the stencil buffer, front sides up and back sides
// down, with colour and depth left alone. GL state is put back.
void countShadowVolumes(Scene& scene, const FrameView& view, int32_t lightIndex);

// The scene's shadows: the volumes of every visible caster into the stencil buffer,
// then a black quad of alpha shadowStrength wherever the count is not 0; one round per
// light with addShadow. The first round counts on a stencil buffer cleared to 0.
// Without stencil bits nothing is drawn (and a note says so once).
void shadowPass(Scene& scene, const FrameView& view);
