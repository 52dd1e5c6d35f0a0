// SCENE3D PARSYS: retuning particle systems, growing or shrinking their particle array.
#include <GL/gl.h>

#include <algorithm>

#include "core/rounding.h"
#include "render/frame_budget.h"
#include "render/particle_setup.h"
#include "render/random.h"
#include "timeline/gl_commands.h"
#include "timeline/scene_commands.h"
#include "timeline/scene_select.h"

// Enabled is stored first; a disabled system returns here with every other field untouched.
void applyParticleSettings(ParticleSystem& s, const ParticleSettings& p) {
    s.enabled = p.enabled;
    if (!s.enabled) return;
    s.colour = {p.r, p.g, p.b};
    s.gravity = p.gravity;
    s.emitter = p.position;
    s.velocity = p.velocity;
    s.size = p.size;
    s.lifetime = nearest(p.lifetime);
    s.randomLifetime = nearest(p.randomLifetime);
    s.randomPosition = p.randomPosition;
    s.randomVelocity = p.randomVelocity;
    s.invertGrowth = p.invertGrowth;
    blendFunctionFactors(p.blendFunction, s.blendSrc, s.blendDst);

    // Negative or huge amounts are held to what the system may carry.
    const int32_t n = std::clamp(nearest(p.amount), 0, std::clamp(p.mostParticles, 0, MaxSystemParticles));
    const size_t old = s.particles.size();
    // Also runs when the count disagrees with the array size; shrinking keeps the first n
    // particles, and only indices from old upward are seeded.
    if (size_t(n) != old || s.particleCount != n) {
        s.particles.resize(size_t(n));
        // The sum saturates in nearest(); random(m) of m <= 0 is 0.
        const int32_t lifeSpan = nearest(double(p.lifetime) + double(p.randomLifetime));
        const float colour[3] = {p.r, p.g, p.b};
        for (size_t k = old; k < size_t(n); ++k) {
            Particle& q = s.particles[k];
            q.position = {spreadAround(s.emitter.x, p.randomPosition), spreadAround(s.emitter.y, p.randomPosition),
                          spreadAround(s.emitter.z, p.randomPosition)};
            q.velocity = {spreadAround(s.velocity.x, p.randomVelocity), spreadAround(s.velocity.y, p.randomVelocity),
                          spreadAround(s.velocity.z, p.randomVelocity)};
            // Spread over their lives, so the new ones do not all die together.
            q.life = runtimeRandomInt(lifeSpan);
            for (int c = 0; c < 3; ++c)
                q.colour[size_t(c)] = colour[c] < 0 ? float(runtimeRandomReal()) : colour[c] + 0.2f;
        }
        s.particleCount = n;
    }
    // Bounds are recomputed on every enabled call with view testing, whether or not the array
    // changed.
    if (s.viewTest) computeParticleBounds(s);
}

void sceneParSysCommand(EffectCall& call) {
    ParticleSettings p;
    p.amount = call.number("AMOUNT");
    p.lifetime = call.number("LIFETIME");
    p.randomLifetime = call.number("RLIFETIME");
    p.randomPosition = call.number("RPOS");
    p.randomVelocity = call.number("RVEC");
    p.invertGrowth = call.flag("INVERTGROWTH");
    p.enabled = call.flag("ENABLE");
    p.size = call.number("SIZE");
    p.r = call.number("R");
    p.g = call.number("G");
    p.b = call.number("B");
    p.position = {call.number("XPOS"), call.number("YPOS"), call.number("ZPOS")};
    p.velocity = {call.number("XVEC"), call.number("YVEC"), call.number("ZVEC")};
    p.gravity = {call.number("XGRAV"), call.number("YGRAV"), call.number("ZGRAV")};
    p.blendFunction = call.integer("BLENDFUNC");
    const std::string pname = call.text("PNAME");
    // The clamped request serves only to decide whether to report.
    const int32_t asked = std::clamp(nearest(p.amount), 0, MaxSystemParticles);
    forEachScene(call.text("NAME"), [&](Scene& s) {
        int64_t particles = 0;
        // Sums the counts of all the scene's systems, matched or not.
        for (const ParticleSystem& system : s.particleSystems) particles += system.particleCount;
        for (ParticleSystem& system : s.particleSystems) {
            if (!upperNameContains(system.name, pname)) continue;
            const int64_t others = particles - system.particleCount;
            // The scene budget left after the other systems, held to 0..MaxSystemParticles; p is
            // shared, so this is overwritten for each system.
            p.mostParticles = int32_t(std::clamp<int64_t>(MaxSceneParticles - others, 0, MaxSystemParticles));
            applyParticleSettings(system, p);
            if (p.enabled && asked > p.mostParticles)
                reportHeldOnce(call, s.name + "/" + system.name,
                               "scene \"" + s.name + "\": " + particlesHeldText(system.name, asked, p.mostParticles));
            // Puts the system's resulting count back into the scene total for the next matching
            // system.
            particles = others + system.particleCount;
        }
    });
}
