// Light glows and flare streaks: a camera-facing glow per light and six rotating
// streaks whose brightness fades with what the depth buffer says covers the light.
#pragma once
#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "render/frame_view.h"
#include "render/scene.h"

// One textured quad spanned by a and b, centred on the current origin; counts 2
// polygons. Moves the current matrix: callers push around it.
void drawBillboard(const Vec3& a, const Vec3& b);

// Glow radius of a light at `frame` with its pulse; nothing is drawn when <= 0.
float pulsedGlowSize(const Light& light, int32_t frame);

// Whether a light projected to (winX, winY, winZ) counts as unobstructed when the
// depth buffer holds storedDepth at the clamped pixel under it. A failed projection
// counts as hidden; a point outside the viewport or the depth range as unobstructed.
bool flareUnobstructed(bool projected, double winX, double winY, double winZ, const GLint viewport[4],
                       float storedDepth);

// Fades in by 0.04 per elapsed frame while unobstructed, out by 0.01 while hidden;
// elapsed <= 0 (a redrawn or earlier frame) leaves it as it is.
float nextFlareIntensity(float intensity, bool unobstructed, int32_t elapsed);

// The pixel whose depth decides occlusion for a window coordinate: rounded and kept
// inside [origin, origin + size - 1] so the read never leaves the frame buffer.
GLint depthPixel(double win, GLint origin, GLint size);

// The glows and flare streaks of the scene's lights under the view matrix OpenGL
// holds. intensities carries each light's flare brightness from frame to frame;
// elapsed frames drive its fading.
void drawGlowsAndFlares(const Scene& scene, const FrameView& view, int32_t elapsed,
                        std::array<float, MaxSceneLights>& intensities);
