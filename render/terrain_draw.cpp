// The terrain of a scene, every frame: refine and emit around the camera's eye
// under the current matrices, then draw the terrain object and its instances
// through the object renderer.
#include <GL/gl.h>

#include "render/draw_items.h"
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
void drawWithBlend(Object& o, int32_t index, const FrameView& view, const Matrix4& modelview, GlState& gl,
                   std::vector<DrawItem>& items) {
    DrawItem item;
    item.pass = DrawPass::Terrain;
    item.object = index;
    item.frame = view.frame;
    item.modelview = modelview;
    if (!o.effects.blend.on) {
        emitDrawItem(items, o, view, item, gl);
        return;
    }
    const GlState before = gl;
    setBlend(gl, true);
    setBlendFunc(gl, o.effects.blend.src, o.effects.blend.dst);
    setDepthMask(gl, false);
    setCullFace(gl, false);
    emitDrawItem(items, o, view, item, gl);
    setBlendFunc(gl, before.blendSrc, before.blendDst);
    setDepthMask(gl, before.depthMask);
    if (!before.blend) setBlend(gl, false);
    if (before.cullFace) setCullFace(gl, true);
}

}  // namespace

void drawTerrain(int32_t terrainIndex, const FrameView& view, GlState& gl, std::vector<DrawItem>& items) {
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
    ground.derived.frustumTest = false;

    drawWithBlend(ground, t.objectIndex, own, view.view, gl, items);

    // The terrain object is the scene's last; instances show only the model's.
    const int32_t models = int32_t(scene.objects.size()) - 1;
    for (int32_t i = 0; i < t.instanceCount; ++i) {
        const TerrainInstance& in = t.instances[size_t(i)];
        if (in.object < 0 || in.object >= models) continue;
        Matrix4 modelview = view.view;
        matrixTranslate(modelview, in.position.x, in.position.y, in.position.z);
        matrixRotate(modelview, in.angle, 0.0f, 0.0f, 1.0f);
        drawWithBlend(scene.objects[size_t(in.object)], in.object, own, modelview, gl, items);
    }
}
