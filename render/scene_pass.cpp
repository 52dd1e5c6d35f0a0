// The scene render pass: one scene at one frame, objects in the order their styles
// need (opaque with copies, shadows, blended and fur, particles, flares, refraction).
#include "render/scene_pass.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/quit_poll.h"
#include "core/rounding.h"
#include "render/draw_items.h"
#include "render/flares.h"
#include "render/flex_step.h"
#include "render/fur_shells.h"
#include "render/gl_state.h"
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

void setSceneLighting(const Scene& scene, const FrameView& view, GlState& gl) {
    const GLfloat ambient[4] = {scene.ambient[0], scene.ambient[1], scene.ambient[2], 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    for (int i = 0; i < MaxSceneLights; ++i) glDisable(GLenum(GL_LIGHT0 + i));
    if (!view.lit) {
        setLighting(gl, false);
        return;
    }
    setLighting(gl, true);
    const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    for (int32_t i = 0; i < view.lightCount; ++i) {
        const GLenum id = GLenum(GL_LIGHT0 + i);
        glEnable(id);
        glLightfv(id, GL_DIFFUSE, view.lights[size_t(i)].colour.data());
        glLightfv(id, GL_AMBIENT, black);
        glLightfv(id, GL_SPECULAR, white);
    }
}

void setSceneFog(const Scene& scene, GlState& gl) {
    if (!scene.fogOn) {
        setFog(gl, false);
        return;
    }
    gl.fogColour = {scene.fogColour[0], scene.fogColour[1], scene.fogColour[2], 1.0f};
    setFog(gl, true);
    glFogfv(GL_FOG_COLOR, gl.fogColour.data());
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
            pollQuit();
            const Object& o = scene.objects[i];
            if (!o.effects.flex.on || o.asset.isDummy) continue;
            if (!o.lastFrame.visible && it > HiddenFlexIterations) continue;
            flexStep(scene, int32_t(i), 1, float(steps) * FlexTimePerFrame, 2);
        }
}

// What every stage of one pass works with: the scene, its view, the GL state as
// the pass knows it, the state the timeline left, and the frame's draw items.
struct Pass {
    Scene& scene;
    const FrameView& view;
    GlState& gl;
    const GlState& entry;
    std::vector<DrawItem>& items;
};

// Draws object i at one copy offset; soft bodies are already in scene space.
void drawPlaced(Pass& p, int32_t i, DrawPass kind, const LightTable& lights, const Vec3& offset,
                const Matrix4* texture = nullptr) {
    pollQuit();
    Object& o = p.scene.objects[size_t(i)];
    DrawItem item;
    item.pass = kind;
    item.object = i;
    item.frame = p.view.frame;
    item.modelview = p.view.view;
    matrixTranslate(item.modelview, offset.x, offset.y, offset.z);
    if (!o.effects.flex.on) multiplyObjectTransform(item.modelview, p.scene, p.view, i, p.view.frame, true);
    if (texture) {
        item.tiled = true;
        item.textureMatrix = *texture;
    }
    item.lights = lights;
    emitDrawItem(p.items, o, p.view, item, p.gl);
}

bool needsLightTable(const Object& o) { return o.effects.bump.on || o.effects.toon.on || o.effects.castsShadow; }

// An opaque object with its COPY grid; the texture matrix tiles the texture over the grid.
void drawWithCopies(Pass& p, int32_t i) {
    Object& o = p.scene.objects[size_t(i)];
    const bool tile = o.effects.copies.textureScale != 0.0f;
    const CopyAxis ax = copyAxis(o.effects.copies.count[0], o.effects.copies.textureScale);
    const CopyAxis ay = copyAxis(o.effects.copies.count[1], o.effects.copies.textureScale);
    const CopyAxis az = copyAxis(o.effects.copies.count[2], o.effects.copies.textureScale);
    const Vec3 extent = o.asset.boundingCorners[7] - o.asset.boundingCorners[0];
    Matrix4 tiling;
    if (tile) matrixScale(tiling, ax.textureScale, ay.textureScale, az.textureScale);
    for (int32_t x = -ax.half; x <= ax.half; ++x)
        for (int32_t y = -ay.half; y <= ay.half; ++y)
            for (int32_t z = -az.half; z <= az.half; ++z) {
                const Vec3 offset{o.effects.copies.spacing[0] * float(x) * extent.x, o.effects.copies.spacing[1] * float(y) * extent.y,
                                  o.effects.copies.spacing[2] * float(z) * extent.z};
                Matrix4 texture = tiling;
                if (tile) matrixTranslate(texture, ax.count + float(x), ay.count - float(y) + 1.0f, az.count + float(z));
                LightTable lights{};
                if (needsLightTable(o)) lights = localLightPositions(p.scene, p.view, i, p.view.frame, offset);
                restoreBlendAndColour(p.gl, p.entry);
                drawPlaced(p, i, DrawPass::Opaque, lights, offset, tile ? &texture : nullptr);
            }
}

struct PassesNeeded {
    bool blended = false;
    bool refraction = false;
};

PassesNeeded opaquePass(Pass& p) {
    PassesNeeded need;
    for (size_t i = 0; i < p.scene.objects.size(); ++i) {
        const Object& o = p.scene.objects[i];
        if (o.effects.blend.on || o.effects.refract.on || o.asset.isDummy) {
            if (o.effects.blend.on) need.blended = true;
            else if (o.effects.refract.on) need.refraction = true;
            continue;
        }
        if (o.effects.fur.on) need.blended = true;
        drawWithCopies(p, int32_t(i));
    }
    return need;
}

void blendedPass(Pass& p) {
    GlState& gl = p.gl;
    if (p.view.lit) setLighting(gl, true);
    for (size_t i = 0; i < p.scene.objects.size(); ++i) {
        Object& o = p.scene.objects[i];
        if (o.asset.isDummy || !(o.effects.blend.on || (o.effects.fur.on && o.lastFrame.visible))) continue;
        LightTable lights{};
        if (o.effects.bump.on || o.effects.toon.on) lights = localLightPositions(p.scene, p.view, int32_t(i), p.view.frame, Vec3{});
        if (o.effects.fur.on) {
            drawFurShells(p.scene, int32_t(i), p.view, lights, gl, p.items);
            continue;
        }
        restoreBlendAndColour(gl, p.entry);
        setBlend(gl, true);
        setBlendFunc(gl, o.effects.blend.src, o.effects.blend.dst);
        setDepthMask(gl, false);
        setCullFace(gl, false);
        // Additive objects would brighten towards the fog colour: they stay unfogged.
        setFog(gl, p.scene.fogOn && o.effects.blend.src != GL_ONE);
        drawPlaced(p, int32_t(i), DrawPass::Blended, lights, Vec3{});
    }
    setCullFace(gl, true);
    setDepthMask(gl, true);
    setBlend(gl, false);
    setFog(gl, false);
    setLighting(gl, false);
}

void particlesAndFlares(Scene& scene, const FrameView& view) {
    const int32_t frame = view.frame, previousFrame = view.previousFrame;
    if (frame > previousFrame) {
        for (ParticleSystem& system : scene.particleSystems) {
            pollQuit();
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

void refractionPass(Pass& p) {
    if (p.view.lit) setLighting(p.gl, true);
    for (size_t i = 0; i < p.scene.objects.size(); ++i) {
        const Object& o = p.scene.objects[i];
        // Blended refracting objects were drawn with the blended ones.
        if (!o.effects.refract.on || o.effects.blend.on || o.asset.isDummy) continue;
        LightTable lights{};
        if (o.effects.bump.on || o.effects.toon.on) lights = localLightPositions(p.scene, p.view, int32_t(i), p.view.frame, Vec3{});
        restoreBlendAndColour(p.gl, p.entry);
        drawPlaced(p, int32_t(i), DrawPass::Refraction, lights, Vec3{});
    }
    setLighting(p.gl, false);
}

}  // namespace

CopyAxis copyAxis(float count, float copyTextureScale) {
    CopyAxis a;
    a.count = copyAxisCount(count);
    a.half = nearest(a.count);
    // A count of -0.5 makes the divisor 0: that axis keeps the texture unscaled.
    const float divisor = a.count * 2.0f + 1.0f;
    a.textureScale = divisor != 0.0f ? copyTextureScale / divisor : 1.0f;
    return a;
}

void renderScene(Scene& scene, int32_t frame, int32_t previousFrame) {
    // What the timeline left is read once; from here on the pass knows what it sets.
    const GlState entry = readTimelineGlState();
    GlState gl = entry;
    const FrameView view = frameViewFromGl(scene, frame, previousFrame);
    std::vector<DrawItem>& items = scene.lastFrame.items;
    items.clear();
    Pass p{scene, view, gl, entry, items};
    setSceneLighting(scene, view, gl);
    setSceneFog(scene, gl);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.view.m);
    setLightPositions(view);

    // The terrain is placed around the camera's eye; without a camera there is none.
    if (scene.terrainIndex >= 0 && view.hasCamera) {
        drawTerrain(scene.terrainIndex, view, gl, items);
        restoreBlendAndColour(gl, entry);
    }

    stepSoftBodies(scene, frame, previousFrame);
    const PassesNeeded need = opaquePass(p);
    setFog(gl, false);
    // The shadows put back everything they change.
    if (scene.shadow) shadowPass(scene, view);
    if (need.blended) blendedPass(p);

    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    particlesAndFlares(scene, view);
    if (need.refraction) refractionPass(p);
    restoreBlendAndColour(gl, entry);
    scene.lastFrame.drawn = true;
    scene.lastFrame.view = view;
}
