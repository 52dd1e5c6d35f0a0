// Particle-system set-up: the first particles and the view-test box.
#include "render/particle_setup.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/rounding.h"
#include "render/random.h"

namespace {

// lifetime + randomLifetime without wrapping.
int32_t lifeSpan(const ParticleSystem& s) {
    // The sum is taken in 64 bits and held to the int32_t range, so lifetime INT32_MAX with
    // randomLifetime 10 gives INT32_MAX instead of a negative wrapped span.
    return int32_t(std::clamp<int64_t>(int64_t(s.lifetime) + s.randomLifetime, INT32_MIN, INT32_MAX));
}

}  // namespace

float spreadAround(float centre, float spread) {
    // With spread 0.5 there are 500 steps, so the result starts at centre + 0.25 and moves down by
    // a thousandth for each unit of the random integer drawn.
    int32_t steps = nearest(double(spread) * 1000.0);
    return float(centre + 0.5 * spread - 0.001 * runtimeRandomInt(steps));
}

void setupParticleSystem(ParticleSystem& s, const Vec3& emitter, const std::array<float, 3>& colour,
                         const Vec3& velocity, const Vec3& gravity, int32_t count, int32_t lifetime,
                         int32_t randomLifetime, float size, float randomPosition, float randomVelocity) {
    // A negative count gives an empty system, and the particle vector never grows past
    // MaxSystemParticles.
    count = std::clamp(count, 0, MaxSystemParticles);
    s.emitter = emitter;
    s.colour = colour;
    s.velocity = velocity;
    s.gravity = gravity;
    s.particleCount = count;
    s.lifetime = lifetime;
    s.randomLifetime = randomLifetime;
    s.size = size;
    s.randomPosition = randomPosition;
    s.randomVelocity = randomVelocity;
    s.blendSrc = GL_SRC_ALPHA;
    s.blendDst = GL_ONE;
    // The box test stays off until computeParticleBounds fills the corners.
    s.viewTest = false;
    s.enabled = true;
    s.attractors.clear();
    s.particles.assign(size_t(count), Particle{});
    // One span serves every particle, and randomBelow(span) then sets each start life.
    const int32_t span = lifeSpan(s);
    for (Particle& p : s.particles) {
        p.position = {spreadAround(emitter.x, randomPosition), spreadAround(emitter.y, randomPosition),
                      spreadAround(emitter.z, randomPosition)};
        p.velocity = {spreadAround(velocity.x, randomVelocity), spreadAround(velocity.y, randomVelocity),
                      spreadAround(velocity.z, randomVelocity)};
        // Lives start spread out, so the particles do not all die in the same frame.
        p.life = randomBelow(span);
        for (int c = 0; c < 3; ++c)
            p.colour[size_t(c)] = colour[size_t(c)] >= 0 ? colour[size_t(c)] + 0.2f
                                                         : float(runtimeRandomReal() * -colour[size_t(c)]);
    }
}

void computeParticleBounds(ParticleSystem& s) {
    s.viewTest = true;
    const int32_t steps = std::clamp(lifeSpan(s), 1, MaxParticleBoundSteps);
    float lo[3], hi[3];
    const float emitter[3] = {s.emitter.x, s.emitter.y, s.emitter.z};
    const float base[3] = {s.velocity.x, s.velocity.y, s.velocity.z};
    const float gravity[3] = {s.gravity.x, s.gravity.y, s.gravity.z};
    // Gravity and velocity act on each axis alone, so the box is built one axis at a time from
    // that axis's extremes.
    for (int axis = 0; axis < 3; ++axis) {
        // Six trajectories: both ends of the start spread with the lowest, middle and
        // highest start velocity.
        const float p0[2] = {emitter[axis] - 0.5f * s.randomPosition, emitter[axis] + 0.5f * s.randomPosition};
        const float v0[3] = {base[axis] - 0.5f * s.randomVelocity, base[axis], base[axis] + 0.5f * s.randomVelocity};
        float pos[6], vel[6];
        // k / 3 picks the start end and k % 3 the start velocity, so the six pairs cover every
        // combination.
        for (int k = 0; k < 6; ++k) {
            pos[k] = p0[k / 3];
            vel[k] = v0[k % 3];
        }
        lo[axis] = 10000000.0f;
        hi[axis] = -10000000.0f;
        // Each step records the position before moving it, adding gravity to the velocity first as
        // stepParticles does. With emitter 0, randomPosition 2, velocity 1, no velocity spread, no
        // gravity and three steps, the ends record -1, 0, 1 and 1, 2, 3, giving lo -1 and hi 3.
        for (int32_t step = 0; step < steps; ++step)
            for (int k = 0; k < 6; ++k) {
                lo[axis] = std::min(lo[axis], pos[k]);
                hi[axis] = std::max(hi[axis], pos[k]);
                vel[k] += gravity[axis];
                pos[k] += vel[k];
            }
    }
    s.corners = boxCorners({lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]});
}
