// The stencil pass of a scene: count the shadow volumes of every caster into the
// stencil buffer (front sides up, back sides down), then darken where the count is
// not 0. One round for all lights, or one per light so that their shadows add up.
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "render/object_transform.h"
#include "render/screen_quad.h"
#include "render/shadows.h"

namespace {

// Without stencil bits every pixel passes the test and the darkening quad would cover
// the whole picture.
bool stencilAvailable() {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    if (bits > 0) return true;
    static bool told = false;
    if (!told) {
        std::fprintf(stderr, "shadows: the display has no stencil buffer; scenes are drawn without shadows\n");
        told = true;
    }
    return false;
}

void darken(float strength) {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4f(0.0f, 0.0f, 0.0f, strength);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_DEPTH_TEST);
    drawScreenQuad();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
}

}  // namespace

void countShadowVolumes(Scene& scene, const FrameView& view, int32_t lightIndex) {
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
                 GL_POLYGON_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilMask(~0u);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, ~0u);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        Object& o = scene.objects[i];
        if (!o.effects.castsShadow || !o.lastFrame.visible || o.asset.isDummy) continue;
        // Each caster throws its shadow once, from its own place: COPY grids do not.
        const LightTable lights = localLightPositions(scene, view, int32_t(i), view.frame, Vec3{});
        // The renderer left the face bits of the last copy it drew, whose lights sit
        // elsewhere; the silhouette must come from the lights the volume is drawn with.
        updateFaceLightMasks(o, o.asset.vertices, lights, view.lightCount);
        glPushMatrix();
        // A soft body's vertices are in scene space already, like its light table.
        Matrix4 modelview = view.view;
        if (!o.effects.flex.on) multiplyObjectTransform(modelview, scene, view, int32_t(i), view.frame, true);
        glLoadMatrixf(modelview.m);
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        drawShadowVolume(scene, int32_t(i), lights, lightIndex);
        glFrontFace(GL_CW);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        drawShadowVolume(scene, int32_t(i), lights, lightIndex);
        glFrontFace(GL_CCW);
        glPopMatrix();
    }
    glPopAttrib();
}

void shadowPass(Scene& scene, const FrameView& view) {
    if (!scene.shadow || !stencilAvailable()) return;
    // Everything changed here goes back as it was found.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
                 GL_CURRENT_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_FOG);
    glDepthMask(GL_FALSE);
    glStencilMask(~0u);
    glClearStencil(0);
    glEnable(GL_STENCIL_TEST);

    const int32_t rounds = scene.addShadow ? view.lightCount : 1;
    for (int32_t r = 0; r < rounds; ++r) {
        // The first round finds the stencil buffer cleared by the timeline.
        if (r > 0) glClear(GL_STENCIL_BUFFER_BIT);
        countShadowVolumes(scene, view, scene.addShadow ? r : -1);
        darken(scene.shadowStrength);
    }
    // Left at 0 as found, so a second shadowed scene in the same frame starts clean.
    if (rounds > 0) glClear(GL_STENCIL_BUFFER_BIT);
    glPopAttrib();
}
