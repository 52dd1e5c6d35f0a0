// Hooks into the effects drawn around the scene's objects; filled as each effect lands.
#include "render/scene_effects.h"

// Scene pass hooks.
// The LOD terrain mesh: refines and draws the terrain around the camera.
void drawTerrain(int32_t, int32_t, const Vec3&) {}

// The soft-body simulation: springs, gravity, contacts and bounce.
void flexStep(Scene&, int32_t, int32_t, float, int32_t) {}

// drawShadows lives in render/shadow_pass.cpp.

// The fur shells drawn outwards from the surface.
void drawFurLayers(Scene&, int32_t, int32_t, const LightTable&) {}

// Particle systems: render/particles.cpp.

// drawGlowsAndFlares lives in render/flares.cpp.

// Object renderer hooks.
// offscreenShadowNeeded and updateShadowMasks live in render/shadow_lights.cpp.
// Filled by the bump maps.
void updateBumpVectors(Object&, const Scene&, int32_t, const LightTable&) {}
// Filled by the refraction maps.
void updateRefraction(Object&, const Scene&, int32_t, const LightTable&) {}
// Filled by the bump maps (DOT3 and the emboss emulation).
void drawBumpBase(Object&, const Scene&, int32_t, const LightTable&) {}
