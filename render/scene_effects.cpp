// Hooks into the effects drawn around the scene's objects; filled as each effect lands.
#include "render/scene_effects.h"

// Scene pass hooks.
// drawTerrain lives in render/terrain_draw.cpp.

// flexStep lives in render/flex_step.cpp.

// drawShadows lives in render/shadow_pass.cpp.

// drawFurLayers lives in render/fur_shells.cpp.

// Particle systems: render/particles.cpp.

// drawGlowsAndFlares lives in render/flares.cpp.

// Object renderer hooks.
// offscreenShadowNeeded and updateShadowMasks live in render/shadow_lights.cpp.
// updateBumpVectors lives in render/bump_vectors.cpp, updateRefraction in
// render/refraction.cpp, drawBumpBase in render/bump_draw.cpp.
