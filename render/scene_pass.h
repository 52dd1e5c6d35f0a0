// Draws one scene into the current frame at a timeline frame. The pass works out
// the frame view (camera, matrices, lights) once, then draws in the order the styles
// need: terrain, the opaque objects with their copies, shadows, blended objects and
// fur, particles, glows and flares, and refracting objects last.
#pragma once
#include <cstdint>

#include "render/frame_budget.h"
#include "render/scene.h"

// frame - previousFrame frames have passed since the last call (0: a redraw).
void renderScene(Scene& scene, int32_t frame, int32_t previousFrame);

// One axis of a COPY grid: copies run from -half to +half (none when half < 0).
struct CopyAxis {
    int32_t half = 0;
    float count = 0.0f;         // the count the texture offsets use (held to the cap)
    float textureScale = 1.0f;  // copyTextureScale / (count x 2 + 1), 1 when that is 0
};
CopyAxis copyAxis(float count, float copyTextureScale);
