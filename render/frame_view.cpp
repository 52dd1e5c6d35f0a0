// Building the frame view: camera first, then the lights seen through it.
#include "render/frame_view.h"

#include <GL/gl.h>

#include "render/camera.h"
#include "render/light_placement.h"
#include "render/scene.h"

FrameView makeFrameView(const Scene& scene, int32_t frame, int32_t previousFrame, const Matrix4& projection,
                        const Viewport& viewport) {
    FrameView v;
    v.frame = frame;
    v.previousFrame = previousFrame;
    v.projection = projection;
    v.viewport = viewport;
    v.lightCount = sceneLightCount(scene);
    v.lit = scene.ambientOn && !scene.lights.empty();
    if (const Camera* camera = activeCamera(scene)) {
        v.hasCamera = true;
        v.camera = placeCamera(*camera, frame);
        v.view = cameraMatrix(v.camera);
    }
    placeLights(scene, v);
    return v;
}

FrameView frameViewFromGl(const Scene& scene, int32_t frame, int32_t previousFrame) {
    Matrix4 projection;
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    return makeFrameView(scene, frame, previousFrame, projection, Viewport{vp[0], vp[1], vp[2], vp[3]});
}
