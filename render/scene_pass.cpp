// The scene render pass: one scene at one frame, objects in the order their styles
// need (opaque with copies, shadows, blended and fur, particles, flares, refraction).
#include "render/scene_pass.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/rounding.h"
#include "render/scene_effects.h"

namespace {

// Soft bodies get at most this many frames of simulation per call, in this many
// iterations; hidden ones only take part in the first few.
constexpr int32_t MaxFlexFrames = 4;
constexpr int32_t FlexIterations = 20;
constexpr int32_t HiddenFlexIterations = 6;
constexpr float FlexTimePerFrame = 0.005f;

// What the caller had on entry; every object is drawn from it and it is left so.
struct EntryState {
    GLboolean blend = GL_FALSE;
    GLfloat colour[4] = {1, 1, 1, 1};
    GLint blendSrc = GL_ONE;
    GLint blendDst = GL_ZERO;
};

EntryState saveEntryState() {
    EntryState s;
    s.blend = glIsEnabled(GL_BLEND);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    return s;
}

void restoreEntryState(const EntryState& s) {
    if (s.blend) glEnable(GL_BLEND);
    else glDisable(GL_BLEND);
    glColor4fv(s.colour);
    glBlendFunc(GLenum(s.blendSrc), GLenum(s.blendDst));
}

bool sceneLit(const Scene& scene) { return scene.ambientOn && !scene.lights.empty(); }

size_t lightCount(const Scene& scene) { return std::min(scene.lights.size(), size_t(MaxSceneLights)); }

void setLighting(const Scene& scene, int32_t frame) {
    const GLfloat ambient[4] = {scene.ambient[0], scene.ambient[1], scene.ambient[2], 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    for (int i = 0; i < MaxSceneLights; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    if (!sceneLit(scene)) {
        glDisable(GL_LIGHTING);
        return;
    }
    glEnable(GL_LIGHTING);
    const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < lightCount(scene); ++i) {
        const GLenum id = GLenum(GL_LIGHT0 + i);
        const std::array<float, 4> diffuse = pulsedLightColour(scene.lights[i], frame);
        glEnable(id);
        glLightfv(id, GL_DIFFUSE, diffuse.data());
        glLightfv(id, GL_AMBIENT, black);
        glLightfv(id, GL_SPECULAR, white);
    }
}

void setFog(const Scene& scene) {
    if (!scene.fogOn) {
        glDisable(GL_FOG);
        return;
    }
    const GLfloat colour[4] = {scene.fogColour[0], scene.fogColour[1], scene.fogColour[2], 1.0f};
    glEnable(GL_FOG);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, scene.fogDensity);
    glFogf(GL_FOG_START, scene.fogStart);
    glFogf(GL_FOG_END, scene.fogEnd);
}

const Camera* activeCamera(const Scene& scene) {
    if (scene.activeCamera < 0 || size_t(scene.activeCamera) >= scene.cameras.size()) return nullptr;
    return &scene.cameras[size_t(scene.activeCamera)];
}

void stepSoftBodies(Scene& scene, int32_t frame, int32_t previousFrame) {
    const int32_t steps = int32_t(std::min<int64_t>(int64_t(frame) - previousFrame, MaxFlexFrames));
    if (steps < 1) return;
    for (int32_t it = 1; it <= FlexIterations; ++it)
        for (size_t i = 0; i < scene.objects.size(); ++i) {
            const Object& o = scene.objects[i];
            if (!o.flex || o.isDummy) continue;
            if (!o.visible && it > HiddenFlexIterations) continue;
            flexStep(scene, int32_t(i), 1, float(steps) * FlexTimePerFrame, 2);
        }
}

// Draws object i at one copy offset; soft bodies are already in scene space.
void drawPlaced(Scene& scene, int32_t i, int32_t frame, const LightTable& lights, const Vec3& offset) {
    Object& o = scene.objects[size_t(i)];
    glPushMatrix();
    glTranslatef(offset.x, offset.y, offset.z);
    if (!o.flex) applyObjectTransform(scene, i, frame, true, false);
    drawObject(o, scene, frame, lights);
    glPopMatrix();
}

bool needsLightTable(const Object& o) { return o.bumpMapped || o.toon || o.castsShadow; }

// An opaque object with its COPY grid; the texture matrix tiles the texture over the grid.
void drawWithCopies(Scene& scene, int32_t i, int32_t frame, const EntryState& entry) {
    Object& o = scene.objects[size_t(i)];
    const bool tile = o.copyTextureScale != 0.0f;
    const CopyAxis ax = copyAxis(o.copyCount[0], o.copyTextureScale);
    const CopyAxis ay = copyAxis(o.copyCount[1], o.copyTextureScale);
    const CopyAxis az = copyAxis(o.copyCount[2], o.copyTextureScale);
    const Vec3 extent = o.boundingCorners[7] - o.boundingCorners[0];
    if (tile) {
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glScalef(ax.textureScale, ay.textureScale, az.textureScale);
    }
    for (int32_t x = -ax.half; x <= ax.half; ++x)
        for (int32_t y = -ay.half; y <= ay.half; ++y)
            for (int32_t z = -az.half; z <= az.half; ++z) {
                const Vec3 offset{o.copySpacing[0] * float(x) * extent.x, o.copySpacing[1] * float(y) * extent.y,
                                  o.copySpacing[2] * float(z) * extent.z};
                if (tile) {
                    glPushMatrix();
                    glTranslatef(ax.count + float(x), ay.count - float(y) + 1.0f, az.count + float(z));
                    glMatrixMode(GL_MODELVIEW);
                }
                LightTable lights{};
                if (needsLightTable(o)) lights = computeLocalLightPositions(scene, i, frame, offset);
                restoreEntryState(entry);
                drawPlaced(scene, i, frame, lights, offset);
                if (tile) {
                    glMatrixMode(GL_TEXTURE);
                    glPopMatrix();
                }
            }
    if (tile) {
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
}

struct PassesNeeded {
    bool blended = false;
    bool refraction = false;
};

PassesNeeded opaquePass(Scene& scene, int32_t frame, const EntryState& entry) {
    PassesNeeded need;
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const Object& o = scene.objects[i];
        if (o.blended || o.refractMapped || o.isDummy) {
            if (o.blended) need.blended = true;
            else if (o.refractMapped) need.refraction = true;
            continue;
        }
        if (o.furMapped) need.blended = true;
        drawWithCopies(scene, int32_t(i), frame, entry);
    }
    return need;
}

void blendedPass(Scene& scene, int32_t frame, const EntryState& entry) {
    if (sceneLit(scene)) glEnable(GL_LIGHTING);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        Object& o = scene.objects[i];
        if (o.isDummy || !(o.blended || (o.furMapped && o.visible))) continue;
        LightTable lights{};
        if (o.bumpMapped || o.toon) lights = computeLocalLightPositions(scene, int32_t(i), frame, Vec3{});
        if (o.furMapped) {
            drawFurLayers(scene, int32_t(i), frame, lights);
            continue;
        }
        restoreEntryState(entry);
        glEnable(GL_BLEND);
        glBlendFunc(o.blendSrc, o.blendDst);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        // Additive objects would brighten towards the fog colour: they stay unfogged.
        if (scene.fogOn && o.blendSrc != GL_ONE) glEnable(GL_FOG);
        else glDisable(GL_FOG);
        drawPlaced(scene, int32_t(i), frame, lights, Vec3{});
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
}

void particlesAndFlares(Scene& scene, int32_t frame, int32_t previousFrame) {
    if (frame > previousFrame) {
        for (ParticleSystem& system : scene.particleSystems) {
            for (size_t l = 0; l < lightCount(scene); ++l)
                if (scene.lights[l].name == system.name) moveParticleEmitter(system, scene.lights[l]);
            advanceParticles(system, frame - previousFrame);
        }
    }
    glPushMatrix();
    drawParticleSystems(scene);
    glPopMatrix();
    glPushMatrix();
    // Going back in time neither fades flares in nor out.
    drawGlowsAndFlares(scene, frame, std::max(0, frame - previousFrame));
    glPopMatrix();
}

void refractionPass(Scene& scene, int32_t frame, const EntryState& entry) {
    if (sceneLit(scene)) glEnable(GL_LIGHTING);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        Object& o = scene.objects[i];
        // Blended refracting objects were drawn with the blended ones.
        if (!o.refractMapped || o.blended || o.isDummy) continue;
        LightTable lights{};
        if (o.bumpMapped || o.toon) lights = computeLocalLightPositions(scene, int32_t(i), frame, Vec3{});
        restoreEntryState(entry);
        drawPlaced(scene, int32_t(i), frame, lights, Vec3{});
    }
    glDisable(GL_LIGHTING);
}

}  // namespace

CopyAxis copyAxis(float count, float copyTextureScale) {
    CopyAxis a;
    // NaN counts as no COPY; huge counts are held to the cap.
    a.count = count == count ? std::clamp(count, -float(MaxCopyCount), float(MaxCopyCount)) : 0.0f;
    a.half = nearest(a.count);
    // A count of -0.5 makes the divisor 0: that axis keeps the texture unscaled.
    const float divisor = a.count * 2.0f + 1.0f;
    a.textureScale = divisor != 0.0f ? copyTextureScale / divisor : 1.0f;
    return a;
}

void renderScene(Scene& scene, int32_t frame, int32_t previousFrame) {
    const EntryState entry = saveEntryState();
    setLighting(scene, frame);
    setFog(scene);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    setupCamera(scene, frame);

    glPushMatrix();
    placeLights(scene, frame);
    glPopMatrix();

    // The terrain is placed around the camera's eye; without a camera there is none.
    const Camera* camera = activeCamera(scene);
    if (scene.terrainIndex >= 0 && camera) {
        drawTerrain(scene.terrainIndex, frame, camera->position);
        restoreEntryState(entry);
    }

    stepSoftBodies(scene, frame, previousFrame);
    const PassesNeeded need = opaquePass(scene, frame, entry);
    glDisable(GL_FOG);
    if (scene.shadow) drawShadows(scene, frame);
    if (need.blended) blendedPass(scene, frame, entry);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    particlesAndFlares(scene, frame, previousFrame);
    if (need.refraction) refractionPass(scene, frame, entry);
    restoreEntryState(entry);
}
