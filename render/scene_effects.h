// The effects the scene pass calls at fixed points of a frame: terrain, soft-body
// steps, stencil shadows, fur shells, particles, glows and flares. Each is its own
// module's work; the pass only decides when they run and with which frames.
#pragma once
#include <cstdint>

#include "render/object_renderer.h"
#include "render/scene.h"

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
