// The scene render pass: one scene at one frame, objects in the order their styles
// need (opaque with copies, shadows, blended and fur, particles, flares, refraction).
#include "render/scene_pass.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/rounding.h"
#include "render/flares.h"
#include "render/flex_step.h"
#include "render/fur_shells.h"
#include "render/object_renderer.h"
#include "render/object_transform.h"
#include "render/particles.h"
#include "render/shadows.h"
#include "render/terrain_draw.h"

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

void setLighting(const Scene& scene, const FrameView& view) {
    const GLfloat ambient[4] = {scene.ambient[0], scene.ambient[1], scene.ambient[2], 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    for (int i = 0; i < MaxSceneLights; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    if (!view.lit) {
        glDisable(GL_LIGHTING);
        return;
    }
    glEnable(GL_LIGHTING);
    const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    for (int32_t i = 0; i < view.lightCount; ++i) {
        const GLenum id = GLenum(GL_LIGHT0 + i);
        glEnable(id);
        glLightfv(id, GL_DIFFUSE, view.lights[size_t(i)].colour.data());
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

// The lights' positions, handed over under the view matrix OpenGL holds.
void setLightPositions(const FrameView& view) {
    for (int32_t i = 0; i < view.lightCount; ++i) {
        const Vec3& p = view.lights[size_t(i)].position;
        const GLfloat position[4] = {p.x, p.y, p.z, 1.0f};
        glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, position);
    }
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
void drawPlaced(Scene& scene, int32_t i, const FrameView& view, const LightTable& lights, const Vec3& offset) {
    Object& o = scene.objects[size_t(i)];
    Matrix4 modelview = view.view;
    matrixTranslate(modelview, offset.x, offset.y, offset.z);
    if (!o.flex) multiplyObjectTransform(modelview, scene, i, view.frame, true);
    glPushMatrix();
    glLoadMatrixf(modelview.m);
    drawObject(o, view, modelview, view.frame, lights);
    glPopMatrix();
}

bool needsLightTable(const Object& o) { return o.bumpMapped || o.toon || o.castsShadow; }

// An opaque object with its COPY grid; the texture matrix tiles the texture over the grid.
void drawWithCopies(Scene& scene, int32_t i, const FrameView& view, const EntryState& entry) {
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
                if (needsLightTable(o)) lights = localLightPositions(scene, view, i, view.frame, offset);
                restoreEntryState(entry);
                drawPlaced(scene, i, view, lights, offset);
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

PassesNeeded opaquePass(Scene& scene, const FrameView& view, const EntryState& entry) {
    PassesNeeded need;
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        const Object& o = scene.objects[i];
        if (o.blended || o.refractMapped || o.isDummy) {
            if (o.blended) need.blended = true;
            else if (o.refractMapped) need.refraction = true;
            continue;
        }
        if (o.furMapped) need.blended = true;
        drawWithCopies(scene, int32_t(i), view, entry);
    }
    return need;
}

void blendedPass(Scene& scene, const FrameView& view, const EntryState& entry) {
    if (view.lit) glEnable(GL_LIGHTING);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        Object& o = scene.objects[i];
        if (o.isDummy || !(o.blended || (o.furMapped && o.visible))) continue;
        LightTable lights{};
        if (o.bumpMapped || o.toon) lights = localLightPositions(scene, view, int32_t(i), view.frame, Vec3{});
        if (o.furMapped) {
            drawFurShells(scene, int32_t(i), view, lights);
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
        drawPlaced(scene, int32_t(i), view, lights, Vec3{});
    }
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
}

void particlesAndFlares(Scene& scene, const FrameView& view) {
    const int32_t frame = view.frame, previousFrame = view.previousFrame;
    if (frame > previousFrame) {
        for (ParticleSystem& system : scene.particleSystems) {
            for (int32_t l = 0; l < view.lightCount; ++l)
                if (scene.lights[size_t(l)].name == system.name) followLight(system, view.lights[size_t(l)].position);
            advanceParticles(system, frame - previousFrame);
        }
    }
    glPushMatrix();
    drawParticleSystems(scene, view);
    glPopMatrix();
    glPushMatrix();
    // Going back in time neither fades flares in nor out.
    drawGlowsAndFlares(scene, view, std::max(0, frame - previousFrame), scene.lastFrame.flareIntensity);
    glPopMatrix();
}

void refractionPass(Scene& scene, const FrameView& view, const EntryState& entry) {
    if (view.lit) glEnable(GL_LIGHTING);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        Object& o = scene.objects[i];
        // Blended refracting objects were drawn with the blended ones.
        if (!o.refractMapped || o.blended || o.isDummy) continue;
        LightTable lights{};
        if (o.bumpMapped || o.toon) lights = localLightPositions(scene, view, int32_t(i), view.frame, Vec3{});
        restoreEntryState(entry);
        drawPlaced(scene, int32_t(i), view, lights, Vec3{});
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
    const FrameView view = frameViewFromGl(scene, frame, previousFrame);
    setLighting(scene, view);
    setFog(scene);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.view.m);
    setLightPositions(view);

    // The terrain is placed around the camera's eye; without a camera there is none.
    if (scene.terrainIndex >= 0 && view.hasCamera) {
        drawTerrain(scene.terrainIndex, view);
        restoreEntryState(entry);
    }

    stepSoftBodies(scene, frame, previousFrame);
    const PassesNeeded need = opaquePass(scene, view, entry);
    glDisable(GL_FOG);
    if (scene.shadow) shadowPass(scene, view);
    if (need.blended) blendedPass(scene, view, entry);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    particlesAndFlares(scene, view);
    if (need.refraction) refractionPass(scene, view, entry);
    restoreEntryState(entry);
    scene.lastFrame.drawn = true;
    scene.lastFrame.view = view;
}
