// The terrain of a scene, every frame: refine and emit around the camera's eye
// under the current matrices, then draw the terrain object and its instances
// through the object renderer.
#include <GL/gl.h>

#include "render/object_renderer.h"
#include "render/scene_effects.h"
#include "render/terrain_refine.h"

namespace {

// Reused from frame to frame so the markers are not reallocated each time.
TerrainRefinement Markers;

TerrainView currentView(const Vec3& eye) {
    TerrainView v;
    v.eye = eye;
    glGetDoublev(GL_MODELVIEW_MATRIX, v.modelview.data());
    glGetDoublev(GL_PROJECTION_MATRIX, v.projection.data());
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    v.viewport = {vp[0], vp[1], vp[2], vp[3]};
    return v;
}

// One object under the current matrix; a blended one with its own factors, no
// depth writes and both faces, the caller's settings put back afterwards.
void drawWithBlend(Object& o, const Scene& scene, int32_t frame) {
    if (!o.blended) {
        drawObject(o, scene, frame, LightTable{});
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
    drawObject(o, scene, frame, LightTable{});
    glBlendFunc(GLenum(src), GLenum(dst));
    glDepthMask(depthMask);
    if (!blend) glDisable(GL_BLEND);
    if (cull) glEnable(GL_CULL_FACE);
}

}  // namespace

void drawTerrain(int32_t terrainIndex, int32_t frame, const Vec3& cameraPosition) {
    if (terrainIndex < 0 || size_t(terrainIndex) >= TerrainList.size()) return;
    LodTerrain& t = TerrainList[size_t(terrainIndex)];
    if (t.sceneIndex < 0 || size_t(t.sceneIndex) >= SceneList.size()) return;
    Scene& scene = SceneList[size_t(t.sceneIndex)];
    if (t.objectIndex < 0 || size_t(t.objectIndex) >= scene.objects.size()) return;
    Object& ground = scene.objects[size_t(t.objectIndex)];

    refineTerrain(t, currentView(cameraPosition), Markers);
    emitTerrain(t, ground, Markers);
    // The mesh is rebuilt around the view every frame: never culled as a whole.
    ground.frustumTest = false;

    glPushMatrix();
    drawWithBlend(ground, scene, frame);
    glPopMatrix();

    // The terrain object is the scene's last; instances show only the model's.
    const int32_t models = int32_t(scene.objects.size()) - 1;
    for (int32_t i = 0; i < t.instanceCount; ++i) {
        const TerrainInstance& in = t.instances[size_t(i)];
        if (in.object < 0 || in.object >= models) continue;
        glPushMatrix();
        glTranslatef(in.position.x, in.position.y, in.position.z);
        glRotatef(in.angle, 0.0f, 0.0f, 1.0f);
        drawWithBlend(scene.objects[size_t(in.object)], scene, frame);
        glPopMatrix();
    }
}
