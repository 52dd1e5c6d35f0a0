// Particle systems after set-up: following a light, the per-frame motion with
// rebirth, and the camera-facing quads. The scene pass calls followLight,
// advanceParticles and drawParticleSystems; the other helpers are the pieces tests
// check alone.
#pragma once
#include <cstdint>

#include "render/frame_view.h"
#include "render/scene.h"

// The emitter jumps to the light's position; a view-test box moves along with it.
void followLight(ParticleSystem& system, const Vec3& lightPosition);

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

// Whether the view-test box of a system may reach the screen in the view. Systems
// without the view-test flag always pass.
bool particleBoxVisible(const ParticleSystem& system, const FrameView& view);
// Runs `frames` particle updates (at most a lifetime's worth).
void advanceParticles(ParticleSystem& system, int32_t frames);
// Every enabled system of the scene whose box passes, as quads facing the camera,
// under the view matrix OpenGL holds.
void drawParticleSystems(Scene& scene, const FrameView& view);
