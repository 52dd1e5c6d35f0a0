// Hooks into the effects drawn around the scene's objects; filled as each effect lands.
#include "render/scene_effects.h"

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
