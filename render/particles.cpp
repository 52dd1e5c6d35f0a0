// Particle systems: motion, rebirth and the billboard quads.
#include "render/particles.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/carry_log.h"
#include "render/particle_setup.h"
#include "render/random.h"
#include "render/camera.h"
#include "render/stats.h"
#include "render/vecmath.h"

namespace {

// Holds 64-bit life sums to the int32_t range instead of letting them wrap.
int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A dead particle restarts at the emitter with the same spread as at set-up. Its life is lifetime
// plus randomBelow(randomLifetime), and non-negative colour components are copied as they are.
void rebirth(const ParticleSystem& s, Particle& p) {
    p.position = {spreadAround(s.emitter.x, s.randomPosition), spreadAround(s.emitter.y, s.randomPosition),
                  spreadAround(s.emitter.z, s.randomPosition)};
    p.velocity = {spreadAround(s.velocity.x, s.randomVelocity), spreadAround(s.velocity.y, s.randomVelocity),
                  spreadAround(s.velocity.z, s.randomVelocity)};
    p.life = saturate(int64_t(s.lifetime) + randomBelow(s.randomLifetime));
    for (size_t c = 0; c < 3; ++c)
        p.colour[c] = s.colour[c] >= 0 ? s.colour[c] : float(runtimeRandomReal() * -s.colour[c]);
}

void setEnabled(GLenum cap, bool on) {
    if (on) glEnable(cap);
    else glDisable(cap);
}

// Each quad is centred on its particle: c0 steps back half of up and half of right from the
// position, and the other corners add a, a + b and b. Colours get 0.2 added and the alpha is the
// fade.
void drawQuads(const ParticleSystem& s, const Vec3& up, const Vec3& right) {
    const int32_t maxLife = particleMaxLife(s);
    glBegin(GL_QUADS);
    for (const Particle& p : s.particles) {
        const ParticleLook look = particleLook(p.life, maxLife, s.invertGrowth);
        glColor4f(0.2f + p.colour[0], 0.2f + p.colour[1], 0.2f + p.colour[2], look.fade);
        const float size = s.size * look.growth;
        const Vec3 a{up.x * size, up.y * size, up.z * size};
        const Vec3 b{right.x * size, right.y * size, right.z * size};
        const Vec3 c0{p.position.x - 0.5f * (a.x + b.x), p.position.y - 0.5f * (a.y + b.y),
                      p.position.z - 0.5f * (a.z + b.z)};
        glTexCoord2f(1, 1);
        glVertex3f(c0.x, c0.y, c0.z);
        glTexCoord2f(1, 0);
        glVertex3f(c0.x + a.x, c0.y + a.y, c0.z + a.z);
        glTexCoord2f(0, 0);
        glVertex3f(c0.x + a.x + b.x, c0.y + a.y + b.y, c0.z + a.z + b.z);
        glTexCoord2f(0, 1);
        glVertex3f(c0.x + b.x, c0.y + b.y, c0.z + b.z);
    }
    glEnd();
}

}  // namespace

// Only the emitter moves, and live particles keep their place until they are reborn. The box is
// shifted by the same delta only when it is in use.
void followLight(ParticleSystem& s, const Vec3& position) {
    const Vec3 delta{position.x - s.emitter.x, position.y - s.emitter.y, position.z - s.emitter.z};
    s.emitter = position;
    if (!s.viewTest) return;
    for (Vec3& c : s.corners) c = {c.x + delta.x, c.y + delta.y, c.z + delta.z};
}

// Lifetime 50 with randomLifetime 20 gives 69.
int32_t particleMaxLife(const ParticleSystem& s) {
    return saturate(int64_t(s.lifetime) + s.randomLifetime - 1);
}

ParticleLook particleLook(int32_t life, int32_t maxLife, bool invertGrowth) {
    // A zero or negative span would give NaN or negative alpha; such particles live
    // a frame at most, so they show whole.
    if (maxLife < 1) return {};
    // With maxLife 69 and life 23, fade is 23 / 69 = 0.33 and growth 0.67. Particles therefore
    // grow and turn transparent as their lives run down, unless invertGrowth makes size follow the
    // fade.
    const double max = maxLife;
    const float fade = float(std::clamp(life / max, 0.0, 1.0));
    const float growth = invertGrowth ? fade : float(std::clamp((max - life) / max, 0.0, 1.0));
    return {fade, growth};
}

int32_t particleCatchUpFrames(const ParticleSystem& s, int32_t frames) {
    if (frames < 1) return 0;
    // The steps are held to one life span, at least 1 and at most MaxParticleBoundSteps. After 500
    // missed frames, a system with span 70 runs 70 steps.
    const int32_t span = std::clamp(saturate(int64_t(s.lifetime) + s.randomLifetime), 1, MaxParticleBoundSteps);
    return std::min(frames, span);
}

void stepParticles(ParticleSystem& s) {
    for (Particle& p : s.particles) {
        p.velocity = {p.velocity.x + s.gravity.x, p.velocity.y + s.gravity.y, p.velocity.z + s.gravity.z};
        p.position = {p.position.x + p.velocity.x, p.position.y + p.velocity.y, p.position.z + p.velocity.z};
        // The floor at INT32_MIN keeps the decrement from overflowing. Such a life is below 1 and
        // is reborn at once.
        p.life = p.life == INT32_MIN ? INT32_MIN : p.life - 1;
        // A life reaching 0 here is replaced in the same step, before any drawing.
        if (p.life < 1) rebirth(s, p);
    }
}

bool particleBoxVisible(const ParticleSystem& s, const FrameView& view) {
    // Systems without a computed box always count as visible.
    return !s.viewTest || projectBox(s.corners, view.view, view).mayBeVisible;
}

void advanceParticles(ParticleSystem& system, int32_t frames) {
    const int32_t steps = particleCatchUpFrames(system, frames);
    for (int32_t i = 0; i < steps; ++i) stepParticles(system);
}

void drawParticleSystems(Scene& scene, const FrameView& view) {
    // Flags are cleared first, so an empty scene or a view without a camera leaves every system
    // marked undrawn.
    for (ParticleSystem& s : scene.particleSystems) s.drawn = false;
    if (scene.particleSystems.empty() || !view.hasCamera) return;
    const BillboardAxes axes = billboardAxes(view.camera);
    const Vec3 right = axes.right, up = axes.up;

    // What the quads change (enables, blend, depth mask, texture binding and mode,
    // colour) goes back as it was found.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    for (ParticleSystem& s : scene.particleSystems) {
        if (!s.enabled) continue;
        if (!particleBoxVisible(s, view)) continue;
        s.drawn = true;
        ++particleSystemsDrawn;
        // Each quad counts as two polygons.
        polygonsDrawn += 2u * uint32_t(s.particles.size());
        // Fog only suits systems that cover what is behind them; added light would
        // take the fog colour.
        setEnabled(GL_FOG, scene.fogOn && s.blendSrc == GL_SRC_ALPHA && s.blendDst == GL_ONE_MINUS_SRC_ALPHA);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        carryNoteTexture(s.texture);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(s.textureEnv));
        glBlendFunc(s.blendSrc, s.blendDst);
        drawQuads(s, up, right);
    }
    glPopAttrib();
}
