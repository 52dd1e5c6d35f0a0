// Particle systems after set-up: following a light, the per-frame motion with
// rebirth, and the camera-facing quads. The scene pass reaches these through the
// hooks of scene_effects.h; the helpers below are the pieces tests check alone.
#pragma once
#include <cstdint>

#include "render/scene.h"

// The emitter jumps to the light; a view-test box moves along with it.
void followLight(ParticleSystem& system, const Light& light);

// lifetime + randomLifetime - 1 without wrapping: the life a particle can be born with.
int32_t particleMaxLife(const ParticleSystem& system);

// Alpha and size factor of a particle with `life` frames left. A system whose
// maxLife is below 1 draws every particle at full alpha and size; otherwise both
// stay within [0, 1] whatever the life.
struct ParticleLook {
    float fade = 1.0f;
    float growth = 1.0f;
};
ParticleLook particleLook(int32_t life, int32_t maxLife, bool invertGrowth);

// How many of `frames` updates advanceParticles really runs: at most one full
// lifetime + random lifetime (at least 1, at most MaxParticleBoundSteps). After
// that many frames every particle has been reborn, so a longer gap (a seek) looks
// the same as this many frames. Frames below 1 run nothing.
int32_t particleCatchUpFrames(const ParticleSystem& system, int32_t frames);

// One update: gravity, motion, one frame of life, and rebirth at the emitter of
// every particle whose life drops below 1.
void stepParticles(ParticleSystem& system);

// Whether the view-test box of a system may reach the screen under the current
// matrices and viewport. Systems without the view-test flag always pass.
bool particleBoxVisible(const ParticleSystem& system);
