// Hooks into the effects drawn around the scene's objects; filled as each effect lands.
#include "render/scene_effects.h"

// Scene pass hooks.
// drawTerrain lives in render/terrain_draw.cpp.

// The soft-body simulation: springs, gravity, contacts and bounce.
void flexStep(Scene&, int32_t, int32_t, float, int32_t) {}

// The stencil shadow volumes and the darkening quad.
void drawShadows(Scene&, int32_t) {}

// The fur shells drawn outwards from the surface.
void drawFurLayers(Scene&, int32_t, int32_t, const LightTable&) {}

// Particle systems: render/particles.cpp.

// drawGlowsAndFlares lives in render/flares.cpp.

// Object renderer hooks.
// Filled by the stencil shadows (off-screen casters).
bool offscreenShadowNeeded(Object&, const Scene&) { return false; }
// Filled by the stencil shadows (per-light flags and face masks).
void updateShadowMasks(Object&, const Scene&, int32_t, const LightTable&) {}
// Filled by the bump maps.
void updateBumpVectors(Object&, const Scene&, int32_t, const LightTable&) {}
// Filled by the refraction maps.
void updateRefraction(Object&, const Scene&, int32_t, const LightTable&) {}
// Filled by the bump maps (DOT3 and the emboss emulation).
void drawBumpBase(Object&, const Scene&, int32_t, const LightTable&) {}
