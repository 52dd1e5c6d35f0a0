// Particle systems as the definition file declares them: the first spread of
// particles around the emitter and the box everything they can reach lies in.
// Moving and drawing them is the renderer's job; the timeline recomputes the box.
#pragma once
#include <array>
#include <cstdint>

#include "render/scene.h"

// Steps a view-test box follows the trajectories at most (lifetimes beyond this,
// over 27 minutes at 60 frames per second, get the box of this many frames).
constexpr int32_t MaxParticleBoundSteps = 100000;

// centre + 0.5 spread - 0.001 random(round(spread x 1000)) from the run-time random
// generator: a uniform spread of width `spread` around the centre in steps of a
// thousandth. Particles are born and retuned with it.
float spreadAround(float centre, float spread);

// Stores the parameters, the blend factors (source alpha, one) and `count` particles
// (held to 0 .. MaxSystemParticles) spread around the emitter with lives spread over
// lifetime + randomLifetime, drawing from the run-time random generator. A colour
// component c >= 0 gives particles c + 0.2; a negative one a random value in [0, -c).
void setupParticleSystem(ParticleSystem& system, const Vec3& emitter, const std::array<float, 3>& colour,
                         const Vec3& velocity, const Vec3& gravity, int32_t count, int32_t lifetime,
                         int32_t randomLifetime, float size, float randomPosition, float randomVelocity);

// Sets the view-test flag and the eight corners of a box around every position a
// particle can reach in lifetime + randomLifetime frames (at least one, at most
// MaxParticleBoundSteps).
void computeParticleBounds(ParticleSystem& system);
