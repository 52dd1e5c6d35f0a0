// Scene lights: pulsing colours, positions along their tracks, and their window
// positions for the shadow and flare code.
#include "render/light_placement.h"

#include <algorithm>
#include <cmath>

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

void placeLights(const Scene& scene, FrameView& view) {
    const Viewport& vp = view.viewport;
    for (int32_t i = 0; i < view.lightCount; ++i) {
        const Light& light = scene.lights[size_t(i)];
        PlacedLight& placed = view.lights[size_t(i)];
        // Without keys the light stays where the file (or a timeline command) put it.
        placed.position = light.position;
        trackEvaluate(light.positionTrack, view.frame, placed.position);
        placed.colour = pulsedLightColour(light, view.frame);
        double wx = 0, wy = 0, wz = 0;
        if (projectToWindow(placed.position, view.view, view.projection, vp, wx, wy, wz)) {
            placed.screenPosition = {float(wx - 0.5 * vp.width), float(wy - 0.5 * vp.height), float(wz)};
            placed.onScreen = wx >= 0 && wx < vp.width && wy >= 0 && wy < vp.height && wz >= 0 && wz <= 1;
        } else {
            placed.screenPosition = {};
            placed.onScreen = false;
        }
    }
}
