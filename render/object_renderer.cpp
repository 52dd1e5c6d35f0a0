// drawObject: visibility, the per-frame derived data, material and the passes, with
// the GL state put back and the draw counters advanced.
#include "render/object_renderer.h"

#include "render/bump_draw.h"
#include "render/bump_vectors.h"
#include "render/draw_items.h"
#include "render/flex_mesh.h"
#include "render/object_derived.h"
#include "render/object_passes.h"
#include "render/refraction.h"
#include "render/shadows.h"
#include "render/stats.h"

namespace {

void setMaterial(const Object& o) {
    const std::array<float, 10>& s = o.effects.surface;
    const GLfloat ambient[4] = {s[0], s[1], s[2], 1.0f};
    const GLfloat diffuse[4] = {s[3], s[4], s[5], 1.0f};
    const GLfloat specular[4] = {s[6], s[7], s[8], 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128.0f * s[9]);
}

}  // namespace

void drawObject(Object& o, const FrameView& view, const DrawItem& item) {
    if (o.asset.isDummy) return;
    const Matrix4& modelview = item.modelview;
    const int32_t frame = item.frame;
    const LightTable& lights = item.lights;
    const bool furShell = item.pass == DrawPass::FurShell;
    // A shell of a soft body draws a snapshot from the fur ring in place of the vertices.
    const bool snapshot = item.vertexSnapshot >= 0 && size_t(item.vertexSnapshot) < o.derived.furHistory.size();
    const std::vector<Vec3>& positions = snapshot ? o.derived.furHistory[size_t(item.vertexSnapshot)] : o.asset.vertices;
    if (furShell) {
        // Shells follow the object's own visibility decision of this frame.
        if (!o.lastFrame.visible) return;
    } else {
        o.lastFrame.visible = true;
        if (o.derived.frustumTest && !boxMayBeVisible(o, modelview, view)) {
            o.lastFrame.visible = false;
            if (o.effects.castsShadow && offscreenCasterNeeded(o, view)) {
                // Needed for its shadow only: the lights just decided stay.
                o.lastFrame.visible = true;
                blendVertexFrames(o, frame);
                updateFaceLightMasks(o, o.asset.vertices, lights, view.lightCount);
            }
            return;
        }
    }
    if (!objectDrawable(o) && !o.effects.flex.on) return;

    blendVertexFrames(o, frame);
    // A shell draws the lagging snapshot the fur pass has just put in place;
    // rebuilding would overwrite it with the current shape.
    if (o.effects.flex.on && !furShell) {
        computeControlNormals(o);
        rebuildFlexMesh(o);
        computeFlexNormals(o);
    }
    if (!objectDrawable(o)) return;
    if (positions.size() < size_t(o.asset.vertexCount)) return;
    if (o.effects.bump.on) computeBumpVectors(o, positions, frame, view.lightCount, lights);
    if (o.effects.toon.on) computeToonCoordinates(o, positions, view.lightCount, lights);
    if (o.effects.refract.on) computeRefraction(o, positions, modelview, view);
    if (o.effects.castsShadow) {
        decideShadowLights(o, view);
        updateFaceLightMasks(o, positions, lights, view.lightCount);
    }

    ObjectDrawState state = objectDrawState(item.state);
    state.baseTexture = item.textureOverride ? item.texture : o.effects.textureMap.texture;
    state.baseTextureEnv = item.textureOverride ? item.textureEnv : o.effects.textureMap.env;
    state.positions = &positions;
    // The arrays' switches and pointers go back as they were, on every unit.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    if (!furShell) {
        state.current = {1.0f, 1.0f, 1.0f, state.known.colour[3]};
        glColor4fv(state.current.data());
    }
    setMaterial(o);
    if ((!o.effects.textureMap.on && !o.effects.glossMap.on) || state.baseTextureEnv == GL_REPLACE) glDisable(GL_LIGHTING);

    if (o.effects.bump.on)
        drawBumpPasses(o, state);
    else
        drawBase(o, state);
    if (o.effects.envMap.on) drawEnvironment(o, state);
    if (o.effects.glossMap.on && o.effects.envMap.on && !o.effects.textureMap.on) drawGloss(o, state);
    if (o.effects.toon.on && !o.effects.bump.on && !o.effects.textureMap.on && !o.effects.glossMap.on) drawToon(o, state);
    if (o.effects.silhouette.width > 0) drawSilhouette(o, state);

    restoreDrawState(state);
    glPopClientAttrib();
    objectsDrawn += 1;
    polygonsDrawn += uint32_t(o.asset.faceCount);
}
