// Calls from the scene pass and the object renderer into the effects drawn around
// the objects: terrain, soft-body steps, stencil shadows, fur shells, particles, glows
// and flares, bump and refraction maps. Each is its own module's work (terrain_draw,
// flex_step, shadow_*, fur_shells, particles, flares, bump_*, refraction); the pass
// and the renderer only decide when they run.
#pragma once
#include <cstdint>

#include "render/object_renderer.h"
#include "render/scene.h"

// Scene pass hooks.
// Draws terrain `terrainIndex` for a camera whose eye is at cameraPosition.
void drawTerrain(int32_t terrainIndex, int32_t frame, const Vec3& cameraPosition);
// Advances one soft-body object by `substeps` steps of timeStep with the given integrator.
void flexStep(Scene& scene, int32_t objectIndex, int32_t substeps, float timeStep, int32_t method);
// The stencil shadows of the scene's casters, after the opaque objects.
void drawShadows(Scene& scene, int32_t frame);
// The fur shells of one object, lights in its local space.
void drawFurLayers(Scene& scene, int32_t objectIndex, int32_t frame, const LightTable& lights);
// Moves a particle system's emitter to the light of the same name.
void moveParticleEmitter(ParticleSystem& system, const Light& light);
// Runs `frames` particle updates.
void advanceParticles(ParticleSystem& system, int32_t frames);
// Draws every enabled particle system of the scene.
void drawParticleSystems(Scene& scene);
// Glow billboards and flare streaks of the lights; elapsed frames drive their fading.
void drawGlowsAndFlares(Scene& scene, int32_t frame, int32_t elapsed);

// Object renderer hooks.
// A caster outside the view: whether one of its shadows can still reach the screen
// (fills the object's lightShadows).
bool offscreenShadowNeeded(Object& object, const Scene& scene);
// Per-light shadow flags and the light bits of faceFlags of a caster.
void updateShadowMasks(Object& object, const Scene& scene, int32_t frame, const LightTable& lights);
// Bump light vectors or shifted coordinates, and the animated bump image.
void updateBumpVectors(Object& object, const Scene& scene, int32_t frame, const LightTable& lights);
// Screen copy behind a refracting object and its screen-projected coordinates.
void updateRefraction(Object& object, const Scene& scene, int32_t frame, const LightTable& lights);
// The base passes of a bump-mapped object; they end on texture unit 0 with blending off.
void drawBumpBase(Object& object, const Scene& scene, int32_t frame, const LightTable& lights);
