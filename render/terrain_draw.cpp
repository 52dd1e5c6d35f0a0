// The terrain of a scene, every frame: refine and emit around the camera's eye
// under the current matrices, then draw the terrain object and its instances
// through the object renderer.
#include <GL/gl.h>

#include "render/object_renderer.h"
#include "render/terrain_draw.h"
#include "render/terrain_refine.h"

namespace {

// Reused from frame to frame so the markers are not reallocated each time.
TerrainRefinement Markers;

TerrainView terrainView(const FrameView& view) {
    TerrainView v;
    v.eye = view.camera.eye;
    for (size_t i = 0; i < 16; ++i) {
        v.modelview[i] = view.view.m[i];
        v.projection[i] = view.projection.m[i];
    }
    v.viewport = {view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height};
    return v;
}

// One object under a modelview matrix; a blended one with its own factors, no
// depth writes and both faces, the caller's settings put back afterwards.
void drawWithBlend(Object& o, const FrameView& view, const Matrix4& modelview) {
    glLoadMatrixf(modelview.m);
    if (!o.blended) {
        drawObject(o, view, modelview, view.frame, LightTable{});
        return;
    }
    GLboolean blend = glIsEnabled(GL_BLEND), cull = glIsEnabled(GL_CULL_FACE), depthMask = GL_TRUE;
    GLint src = GL_ONE, dst = GL_ZERO;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glEnable(GL_BLEND);
    glBlendFunc(o.blendSrc, o.blendDst);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    drawObject(o, view, modelview, view.frame, LightTable{});
    glBlendFunc(GLenum(src), GLenum(dst));
    glDepthMask(depthMask);
    if (!blend) glDisable(GL_BLEND);
    if (cull) glEnable(GL_CULL_FACE);
}

}  // namespace

void drawTerrain(int32_t terrainIndex, const FrameView& view) {
    if (terrainIndex < 0 || size_t(terrainIndex) >= TerrainList.size()) return;
    LodTerrain& t = TerrainList[size_t(terrainIndex)];
    if (t.sceneIndex < 0 || size_t(t.sceneIndex) >= SceneList.size()) return;
    Scene& scene = SceneList[size_t(t.sceneIndex)];
    if (t.objectIndex < 0 || size_t(t.objectIndex) >= scene.objects.size()) return;
    Object& ground = scene.objects[size_t(t.objectIndex)];

    refineTerrain(t, terrainView(view), Markers);
    // The terrain's objects belong to its own scene, which is never drawn itself: its
    // lights are counted but not placed.
    FrameView own = view;
    own.lightCount = sceneLightCount(scene);
    for (int32_t i = 0; i < own.lightCount; ++i) {
        own.lights[size_t(i)] = PlacedLight{};
        own.lights[size_t(i)].position = scene.lights[size_t(i)].position;
    }
    emitTerrain(t, ground, Markers);
    // The mesh is rebuilt around the view every frame: never culled as a whole.
    ground.frustumTest = false;

    glPushMatrix();
    drawWithBlend(ground, own, view.view);
    glPopMatrix();

    // The terrain object is the scene's last; instances show only the model's.
    const int32_t models = int32_t(scene.objects.size()) - 1;
    for (int32_t i = 0; i < t.instanceCount; ++i) {
        const TerrainInstance& in = t.instances[size_t(i)];
        if (in.object < 0 || in.object >= models) continue;
        Matrix4 modelview = view.view;
        matrixTranslate(modelview, in.position.x, in.position.y, in.position.z);
        matrixRotate(modelview, in.angle, 0.0f, 0.0f, 1.0f);
        glPushMatrix();
        drawWithBlend(scene.objects[size_t(in.object)], own, modelview);
        glPopMatrix();
    }
}
