// Building the frame view: camera first, then the lights seen through it.
#include "render/frame_view.h"

#include <GL/gl.h>

#include "render/camera.h"
#include "render/light_placement.h"
#include "render/object_transform.h"
#include "render/scene.h"

FrameView makeFrameView(const Scene& scene, int32_t frame, int32_t previousFrame, const Matrix4& projection,
                        const Viewport& viewport) {
    FrameView v;
    v.frame = frame;
    v.previousFrame = previousFrame;
    v.projection = projection;
    v.viewport = viewport;
    // `lit` asks only that the scene has lights, whatever `lightCount` comes to.
    v.lightCount = sceneLightCount(scene);
    v.lit = scene.ambientOn && !scene.lights.empty();
    // Without an active camera, `hasCamera` stays false and `view` keeps its default.
    if (const Camera* camera = activeCamera(scene)) {
        v.hasCamera = true;
        v.camera = placeCamera(*camera, frame);
        v.view = cameraMatrix(v.camera);
    }
    // placeLights reads `v`, so the camera, view, projection and viewport must already be set.
    placeLights(scene, v);
    v.objects = placeObjects(scene, frame);
    return v;
}

FrameView frameViewFromGl(const Scene& scene, int32_t frame, int32_t previousFrame) {
    Matrix4 projection;
    // Reads the current context's state, so a GL context must be current.
    glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    return makeFrameView(scene, frame, previousFrame, projection, Viewport{vp[0], vp[1], vp[2], vp[3]});
}

// `mayBeVisible` is cleared only when all eight corners lie beyond the same side. A box with four
// corners left of the viewport and four right of it still counts as possibly visible.
ProjectedBox projectBox(const std::array<Vec3, 8>& corners, const Matrix4& modelview, const FrameView& view) {
    ProjectedBox box;
    const Viewport& vp = view.viewport;
    const double width = vp.width, height = vp.height;
    // Corners beyond the near, left, right, bottom, top and far planes.
    int outside[6] = {};
    for (size_t i = 0; i < corners.size(); ++i) {
        double x = 0, y = 0, z = 0;
        if (!projectToWindow(corners[i], modelview, view.projection, vp, x, y, z)) {
            // A corner that does not project counts against all six sides and keeps its zero
            // position.
            for (int& k : outside) ++k;
            continue;
        }
        // The window position counts from the viewport's origin; the box is measured
        // from its centre.
        x -= vp.x;
        y -= vp.y;
        box.corners[i] = Vec3{float(x - 0.5 * width), float(y - 0.5 * height), float(z)};
        outside[0] += z < 0.0;
        outside[1] += x < 0.0;
        outside[2] += x >= width;
        outside[3] += y < 0.0;
        outside[4] += y >= height;
        outside[5] += z > 1.0;
        // Only depths inside 0..1 are multiplied in; with none, the product stays 1.0.
        if (z >= 0.0 && z <= 1.0) box.depthProduct *= z;
    }
    for (int k : outside)
        if (k == int(corners.size())) box.mayBeVisible = false;
    return box;
}
