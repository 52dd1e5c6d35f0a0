// Scene lights: pulsing colours, positions along their tracks handed to GL under
// the camera, and their window positions for the shadow and flare code.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "render/scene_pass.h"

std::array<float, 4> pulsedLightColour(const Light& light, int32_t frame) {
    const double wave =
        std::sin((double(light.pulsePhase) + frame) * double(Pi32) * light.pulseFrequency) * light.pulseAmplitude;
    std::array<float, 4> c{0.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        const double v = light.colour[size_t(i)] + wave;
        // NaN (an infinite phase) reads as dark rather than reaching GL.
        c[size_t(i)] = v == v ? float(std::clamp(v, 0.0, 1.0)) : 0.0f;
    }
    return c;
}

void placeLights(Scene& scene, int32_t frame) {
    if (scene.lights.empty()) return;
    GLdouble modelview[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const size_t n = std::min(scene.lights.size(), size_t(MaxSceneLights));
    for (size_t i = 0; i < n; ++i) {
        Light& light = scene.lights[i];
        // Without keys the light stays where the file (or a timeline command) put it.
        trackEvaluate(light.positionTrack, frame, light.position);
        const GLfloat p[4] = {light.position.x, light.position.y, light.position.z, 1.0f};
        glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, p);
        GLdouble wx = 0, wy = 0, wz = 0;
        if (gluProject(light.position.x, light.position.y, light.position.z, modelview, projection, viewport, &wx, &wy,
                       &wz) == GL_TRUE) {
            light.screenPosition = {float(wx - 0.5 * viewport[2]), float(wy - 0.5 * viewport[3]), float(wz)};
            light.onScreen = wx >= 0 && wx < viewport[2] && wy >= 0 && wy < viewport[3] && wz >= 0 && wz <= 1;
        } else {
            light.screenPosition = {};
            light.onScreen = false;
        }
    }
}
