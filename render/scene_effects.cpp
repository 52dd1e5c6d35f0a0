// Entry points of the scene effects that are not written yet; each body says which
// effect fills it. Until then the scene pass runs without them.
#include "render/scene_effects.h"

// The LOD terrain mesh: refines and draws the terrain around the camera.
void drawTerrain(int32_t, int32_t, const Vec3&) {}

// The soft-body simulation: springs, gravity, contacts and bounce.
void flexStep(Scene&, int32_t, int32_t, float, int32_t) {}

// The stencil shadow volumes and the darkening quad.
void drawShadows(Scene&, int32_t) {}

// The fur shells drawn outwards from the surface.
void drawFurLayers(Scene&, int32_t, int32_t, const LightTable&) {}

// Particle systems: following a light.
void moveParticleEmitter(ParticleSystem&, const Light&) {}

// Particle systems: motion and rebirth.
void advanceParticles(ParticleSystem&, int32_t) {}

// Particle systems: the billboards.
void drawParticleSystems(Scene&) {}

// Light glows and flare streaks with occlusion fading.
void drawGlowsAndFlares(Scene&, int32_t, int32_t) {}
