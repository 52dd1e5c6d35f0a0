// Particle-system set-up: the first spread, the counts it accepts, and the view-test
// box with its bounded walk.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <limits>

#include "render/particle_setup.h"
#include "render/random.h"

namespace {

ParticleSystem made(int32_t count, int32_t lifetime, int32_t randomLifetime, float randomPosition,
                    float randomVelocity, std::array<float, 3> colour = {0.5f, -1.0f, 0.0f}) {
    ParticleSystem s;
    setupParticleSystem(s, {10, 20, 30}, colour, {1, 0, 0}, {0, -0.5f, 0}, count, lifetime, randomLifetime, 2.0f,
                        randomPosition, randomVelocity);
    return s;
}

}  // namespace

TEST(ParticleSetup, ParticlesSpreadAroundTheEmitterAndRepeatFromTheSameStart) {
    resetRandomGenerators();
    ParticleSystem s = made(500, 30, 20, 4.0f, 0.5f);
    ASSERT_EQ(s.particles.size(), 500u);
    EXPECT_EQ(s.particleCount, 500);
    EXPECT_EQ(s.blendSrc, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(s.blendDst, GLenum(GL_ONE));
    EXPECT_TRUE(s.enabled);
    EXPECT_FALSE(s.viewTest);
    float lowest = 1e9f, highest = -1e9f;
    for (const Particle& p : s.particles) {
        // emitter + 2 - 0.001 random(4000): (8, 12]
        EXPECT_GT(p.position.x, 8.0f - 1e-4f);
        EXPECT_LE(p.position.x, 12.0f + 1e-4f);
        EXPECT_GT(p.velocity.x, 0.75f - 1e-4f);
        EXPECT_LE(p.velocity.x, 1.25f + 1e-4f);
        EXPECT_GE(p.life, 0);
        EXPECT_LT(p.life, 50);
        EXPECT_FLOAT_EQ(p.colour[0], 0.7f);  // c >= 0: c + 0.2
        EXPECT_GE(p.colour[1], 0.0f);        // c < 0: random in [0, -c)
        EXPECT_LT(p.colour[1], 1.0f);
        EXPECT_FLOAT_EQ(p.colour[2], 0.2f);
        lowest = std::min(lowest, p.position.y);
        highest = std::max(highest, p.position.y);
    }
    EXPECT_LT(lowest, 18.5f);  // spread over the range, not stuck
    EXPECT_GT(highest, 21.5f);
    resetRandomGenerators();
    ParticleSystem again = made(500, 30, 20, 4.0f, 0.5f);
    for (size_t i = 0; i < 500; ++i) {
        EXPECT_TRUE(vec3Equal(again.particles[i].position, s.particles[i].position));
        EXPECT_EQ(again.particles[i].life, s.particles[i].life);
    }
}

TEST(ParticleSetup, CountsAndSpreadsOutsideTheirRangeStayDefined) {
    const struct {
        int32_t count;
        float randomPosition;
        size_t particles;
    } cases[] = {
        {-5, 1.0f, 0},
        {std::numeric_limits<int32_t>::max(), 1.0f, size_t(MaxSystemParticles)},
        // A negative or huge spread draws random(m) with m <= 0 or saturated: no remainder by zero.
        {10, -3.0f, 10},
        {10, 1e30f, 10},
        {10, std::numeric_limits<float>::quiet_NaN(), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ParticleSystem s = made(c.count, 10, 0, c.randomPosition, c.randomPosition);
        EXPECT_EQ(s.particles.size(), c.particles);
        EXPECT_EQ(s.particleCount, int32_t(c.particles));
    }
    // A negative spread gives random(m) = 0: every particle at emitter - 1.5.
    ParticleSystem s = made(3, 10, 0, -3.0f, 0.0f);
    for (const Particle& p : s.particles) EXPECT_FLOAT_EQ(p.position.x, 8.5f);
    // Lives over a lifetime sum that does not fit 32 bits.
    s = made(20, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 0, 0);
    for (const Particle& p : s.particles) EXPECT_GE(p.life, 0);
}

TEST(ParticleSetup, ViewBoxHoldsEveryReachablePosition) {
    // Velocity (1, 0, 0), no spread, no gravity, 10 frames: x from the emitter to emitter + 9.
    ParticleSystem s;
    setupParticleSystem(s, {10, 20, 30}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}, 1, 10, 0, 1, 0, 0);
    computeParticleBounds(s);
    EXPECT_TRUE(s.viewTest);
    EXPECT_FLOAT_EQ(s.corners[0].x, 10.0f);
    EXPECT_FLOAT_EQ(s.corners[7].x, 19.0f);
    EXPECT_FLOAT_EQ(s.corners[0].y, 20.0f);
    EXPECT_FLOAT_EQ(s.corners[7].y, 20.0f);
    EXPECT_FLOAT_EQ(s.corners[1].z, 30.0f);
    // Corner order: min first, max last, z changing fastest.
    EXPECT_FLOAT_EQ(s.corners[2].x, 19.0f);
    EXPECT_FLOAT_EQ(s.corners[2].z, 30.0f);

    // Spread and gravity: the box covers both start ends and the fall.
    setupParticleSystem(s, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, -1, 0}, 1, 3, 1, 1, 2.0f, 2.0f);
    computeParticleBounds(s);
    EXPECT_FLOAT_EQ(s.corners[0].x, -1.0f - 1.0f * 3);  // start -1, velocity -1 - 0 gravity, 4 frames: -1 - 3
    EXPECT_FLOAT_EQ(s.corners[7].x, 1.0f + 1.0f * 3);
    EXPECT_FLOAT_EQ(s.corners[7].y, 1.0f);  // from +1: gravity takes the upward velocity before the first move
    EXPECT_LT(s.corners[0].y, -5.0f);

    // A zero or negative life still looks once; an endless one is walked a bounded number of frames.
    setupParticleSystem(s, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}, 1, -50, 0, 1, 0, 0);
    computeParticleBounds(s);
    EXPECT_FLOAT_EQ(s.corners[7].x, 0.0f);
    setupParticleSystem(s, {0, 0, 0}, {1, 1, 1}, {1, 0, 0}, {0, 0, 0}, 1, std::numeric_limits<int32_t>::max(),
                        std::numeric_limits<int32_t>::max(), 1, 0, 0);
    computeParticleBounds(s);
    EXPECT_FLOAT_EQ(s.corners[7].x, float(MaxParticleBoundSteps - 1));
}
