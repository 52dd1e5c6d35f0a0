// Particle motion, rebirth, fading and catch-up, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "render/particle_setup.h"
#include "render/particles.h"
#include "render/random.h"

namespace {

// Builds a system with exactly one particle whose life, lifetime and random lifetime come from the
// caller. Emitter {1,2,3}, base velocity and colour are fixed so rebirth can be checked exactly.
// The particle starts at {10,10,10} moving {1,1,1}, away from the emitter, so a plain move and a
// rebirth give different results.
ParticleSystem oneParticle(int32_t life, int32_t lifetime, int32_t randomLifetime) {
    ParticleSystem s;
    s.lifetime = lifetime;
    s.randomLifetime = randomLifetime;
    s.emitter = {1, 2, 3};
    s.velocity = {0.5f, 0, -0.25f};
    s.colour = {0.5f, 0, 1};
    s.particles.resize(1);
    s.particleCount = 1;
    s.particles[0].life = life;
    s.particles[0].position = {10, 10, 10};
    s.particles[0].velocity = {1, 1, 1};
    return s;
}

// Compares byte for byte, so two particle lists count as equal only when every float has the same
// bit pattern, which is stricter than comparing with ==.
bool sameParticles(const std::vector<Particle>& a, const std::vector<Particle>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Particle)) == 0;
}

// Worked numbers: velocity.z is 1 + (-0.5) = 0.5 and position.z is 10 + 0.5 = 10.5, so gravity
// changes the velocity before the position moves. x has no gravity and goes 10 + 1 = 11, and life
// drops by one per step.
TEST(ParticleMotion, MovesUnderGravityAndAges) {
    ParticleSystem s = oneParticle(10, 20, 0);
    s.gravity = {0, 0, -0.5f};
    stepParticles(s);
    const Particle& p = s.particles[0];
    EXPECT_EQ(p.life, 9);
    EXPECT_FLOAT_EQ(p.velocity.z, 0.5f);
    EXPECT_FLOAT_EQ(p.position.z, 10.5f);
    EXPECT_FLOAT_EQ(p.position.x, 11.0f);
}

// Life 1 reaches 0 and is reborn in the same update; randomPosition and
// randomVelocity 0 put it exactly at the emitter with the base velocity, and a
// non-negative colour is taken unchanged.
TEST(ParticleMotion, LifeOneIsRebornAtTheEmitterInTheSameUpdate) {
    ParticleSystem s = oneParticle(1, 7, 0);
    stepParticles(s);
    const Particle& p = s.particles[0];
    EXPECT_EQ(p.life, 7);
    EXPECT_EQ(p.position.x, 1.0f);
    EXPECT_EQ(p.position.y, 2.0f);
    EXPECT_EQ(p.position.z, 3.0f);
    EXPECT_EQ(p.velocity.x, 0.5f);
    EXPECT_EQ(p.velocity.z, -0.25f);
    EXPECT_EQ(p.colour[0], 0.5f);
    EXPECT_EQ(p.colour[1], 0.0f);
    EXPECT_EQ(p.colour[2], 1.0f);
}

// resetRandomGenerators makes the draws repeatable. randomPosition 2 spreads x over emitter 1 ± 1,
// which is [0, 2]. Each negative colour channel (-1 and -0.5) becomes a per-particle draw in [0,
// 1) and [0, 0.5), while the non-negative 0.25 is kept. A lifetime of 5 with randomLifetime 4
// gives lives from 5 to 8.
TEST(ParticleMotion, RebirthSpreadsOverTheCubeAndDrawsNegativeColoursPerParticle) {
    resetRandomGenerators();
    ParticleSystem s = oneParticle(1, 5, 4);
    s.randomPosition = 2.0f;
    s.colour = {-1, 0.25f, -0.5f};
    // Every one of the 200 particles starts at life 1, so the single step below rebirths all of
    // them.
    s.particles.assign(200, Particle{Vec3{}, Vec3{}, 1, {}});
    stepParticles(s);
    std::set<float> reds;
    std::set<int32_t> lives;
    for (const Particle& p : s.particles) {
        EXPECT_GE(p.position.x, 0.0f);  // emitter 1 +- 1
        EXPECT_LE(p.position.x, 2.0f);
        EXPECT_GE(p.colour[0], 0.0f);
        EXPECT_LT(p.colour[0], 1.0f);
        EXPECT_EQ(p.colour[1], 0.25f);
        EXPECT_GE(p.colour[2], 0.0f);
        EXPECT_LT(p.colour[2], 0.5f);
        EXPECT_GE(p.life, 5);
        EXPECT_LE(p.life, 8);
        reds.insert(p.colour[0]);
        lives.insert(p.life);
    }
    // More than 150 distinct reds among 200 particles shows that each particle draws its own
    // shade, and the system does not share one draw. The four lives 5 to 8 all occur.
    EXPECT_GT(reds.size(), 150u);  // its own shade for each
    EXPECT_EQ(lives.size(), 4u);
}

// Values that overflow int32 when converted or added saturate instead.
TEST(ParticleMotion, HugeSpreadsAndLifetimesSaturate) {
    resetRandomGenerators();
    ParticleSystem s = oneParticle(1, INT32_MAX, INT32_MAX);
    // Spreads of ±1e30 are far outside int32, yet the reborn position and velocity must stay
    // finite.
    s.randomPosition = 1e30f;
    s.randomVelocity = -1e30f;
    stepParticles(s);
    const Particle& p = s.particles[0];
    // INT32_MAX plus any random lifetime would pass the int32 limit, so life is held at INT32_MAX.
    EXPECT_EQ(p.life, INT32_MAX);
    EXPECT_TRUE(std::isfinite(p.position.x));
    EXPECT_TRUE(std::isfinite(p.velocity.x));
    EXPECT_GT(p.position.x, 4e29f);  // random(INT32_MAX) x 0.001 is tiny next to 0.5e30

    // A lifetime of INT32_MIN with a negative random part would go below the int32 range, so the
    // reborn life is held at INT32_MIN.
    ParticleSystem low = oneParticle(1, INT32_MIN, -5);
    stepParticles(low);
    EXPECT_EQ(low.particles[0].life, INT32_MIN);
    // At INT32_MIN the step counts as a death and a rebirth instead of subtracting one, which
    // would wrap around.
    stepParticles(low);  // reborn again without wrapping
    EXPECT_EQ(low.particles[0].life, INT32_MIN);
    // particleMaxLife clamps the same way at both ends: INT32_MIN + (-5) stays INT32_MIN, and
    // INT32_MAX + INT32_MAX stays INT32_MAX.
    EXPECT_EQ(particleMaxLife(low), INT32_MIN);
    EXPECT_EQ(particleMaxLife(oneParticle(0, INT32_MAX, INT32_MAX)), INT32_MAX);
}

// From the cases: fade is life / maxLife clamped to [0, 1], so life 3 of 6 gives 0.5. growth is 1
// - fade, or equal to fade when invert is set. A maxLife of 0 or less gives 1 and 1 whatever the
// life is.
TEST(ParticleLook, FadeAndGrowth) {
    struct Case {
        const char* what;
        int32_t life, maxLife;
        bool invert;
        float fade, growth;
    } cases[] = {
        {"new-born: size 0 at full alpha", 9, 9, false, 1, 0},
        {"half way", 3, 6, false, 0.5f, 0.5f},
        {"dying: full size, faded", 0, 9, false, 0, 1},
        {"invert growth follows the fade", 3, 6, true, 0.5f, 0.5f},
        {"invert growth new-born is full size", 9, 9, true, 1, 1},
        {"life beyond maxLife", 20, 9, false, 1, 0},
        {"negative life", -3, 9, false, 0, 1},
        {"maxLife 0 (lifetime 1)", 0, 0, false, 1, 1},
        {"maxLife 0, invert", 0, 0, true, 1, 1},
        {"maxLife below 0", 5, -4, false, 1, 1},
        {"maxLife below 0, negative life", -5, -4, true, 1, 1},
        {"maxLife 1, new-born", 1, 1, false, 1, 0},
        {"maxLife 1, life 0", 0, 1, false, 0, 1},
        {"huge maxLife", INT32_MAX, INT32_MAX, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ParticleLook look = particleLook(c.life, c.maxLife, c.invert);
        EXPECT_FLOAT_EQ(look.fade, c.fade);
        EXPECT_FLOAT_EQ(look.growth, c.growth);
    }
}

// Catch-up is capped at lifetime + randomLifetime. With 10 + 5, gaps of 16 frames or of INT32_MAX
// both cost 15 steps. Gaps of zero or below cost nothing. A lifetime of 0 or below still costs one
// step for a positive gap, and huge lifetimes stop at MaxParticleBoundSteps.
TEST(ParticleCatchUp, BoundedByOneFullLife) {
    struct Case {
        int32_t frames, lifetime, randomLifetime, steps;
    } cases[] = {
        {3, 10, 5, 3},          {15, 10, 5, 15},         {16, 10, 5, 15},
        {INT32_MAX, 10, 5, 15}, {0, 10, 5, 0},           {-7, 10, 5, 0},
        {50, 0, 0, 1},          {50, -20, 3, 1},         {INT32_MAX, INT32_MAX, INT32_MAX, MaxParticleBoundSteps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, lifetime " << c.lifetime << "+" << c.randomLifetime);
        ParticleSystem s = oneParticle(1, c.lifetime, c.randomLifetime);
        EXPECT_EQ(particleCatchUpFrames(s, c.frames), c.steps);
    }
}

// A seek hands over a huge gap: it costs one lifetime of updates, and the result
// is that of running those updates.
TEST(ParticleCatchUp, HugeGapRunsTheBoundedUpdates) {
    ParticleSystem a;
    // Both systems must draw the same random sequence, so the generators are reset before each
    // run. b is copied after setup's own draws.
    resetRandomGenerators();
    setupParticleSystem(a, {0, 0, 0}, {-1, 0.5f, 0}, {0, 0, 0.1f}, {0, 0, -0.01f}, 300, 30, 10, 1, 0.5f, 0.2f);
    ParticleSystem b = a;
    resetRandomGenerators();
    advanceParticles(a, INT32_MAX);
    resetRandomGenerators();
    // Forty single updates are the full bounded catch-up this setup allows, so one call with
    // INT32_MAX must end bit for bit where they do.
    for (int i = 0; i < 40; ++i) advanceParticles(b, 1);
    EXPECT_TRUE(sameParticles(a.particles, b.particles));

    const ParticleSystem before = a;
    // A gap of zero or of a negative size must leave every particle untouched.
    advanceParticles(a, 0);
    advanceParticles(a, -100);
    EXPECT_TRUE(sameParticles(a.particles, before.particles));
}

TEST(ParticleMotion, SameFramesGiveIdenticalParticles) {
    auto run = [] {
        resetRandomGenerators();
        ParticleSystem s;
        setupParticleSystem(s, {1, 2, 3}, {-1, -0.5f, 0.3f}, {0, 0.2f, 0}, {0, -0.01f, 0}, 500, 20, 15, 1, 1, 0.1f);
        // f % 3 gives gaps of 1, 2, 3 in turn, so multi-step catch-up is part of what must repeat
        // exactly.
        for (int f = 0; f < 60; ++f) advanceParticles(s, 1 + f % 3);
        return s.particles;
    };
    const std::vector<Particle> first = run();
    const std::vector<Particle> second = run();
    // Guards that setup really made the requested number of particles, so the comparison is not
    // between two empty lists.
    ASSERT_EQ(first.size(), 500u);
    EXPECT_TRUE(sameParticles(first, second));
}

TEST(ParticleFollow, EmitterAndViewTestBoxMoveToTheLight) {
    ParticleSystem s = oneParticle(5, 10, 0);
    s.particles[0].position = {10, 10, 10};
    computeParticleBounds(s);
    const std::array<Vec3, 8> corners = s.corners;
    Light light;
    light.position = {4, -2, 3};
    // The emitter moves from {1,2,3} to {4,-2,3}, a shift of {+3,-4,0}. The view-test corners must
    // shift by the same amount.
    followLight(s, light.position);
    EXPECT_EQ(s.emitter.x, 4.0f);
    EXPECT_EQ(s.emitter.y, -2.0f);
    EXPECT_EQ(s.emitter.z, 3.0f);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(s.corners[i].x, corners[i].x + 3);
        EXPECT_FLOAT_EQ(s.corners[i].y, corners[i].y - 4);
        EXPECT_FLOAT_EQ(s.corners[i].z, corners[i].z);
    }
    EXPECT_EQ(s.particles[0].position.x, 10.0f);  // living particles stay where they are

    ParticleSystem plain = oneParticle(5, 10, 0);
    // Without computeParticleBounds the corners stay all zero, and only the emitter moves.
    followLight(plain, light.position);
    EXPECT_EQ(plain.emitter.x, 4.0f);
    for (const Vec3& c : plain.corners) EXPECT_EQ(c.x, 0.0f);  // no box, nothing else moves
}

}  // namespace
