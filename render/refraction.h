// Refraction: the part of the frame buffer behind a refracting object is copied into
// its refraction texture, and the object's primary texture coordinates become the
// window positions of its vertices in that texture. Only with DOT3, which draws it;
// otherwise the texture keeps whatever it last held.
#pragma once
#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "render/frame_view.h"
#include "render/scene.h"

// The screen copy is never larger than this on either side.
constexpr int32_t MaxRefractionCopy = 4096;

// A window rectangle [x0, x1) x [y0, y1).
struct ScreenRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The rectangle to copy: the rounded window positions (x, y, depth) of the box
// corners that lie inside the depth range, widened by borderX and borderY pixels and
// clipped to [0, limitW] x [0, limitH]. Empty when no corner is inside the range.
ScreenRect refractionRect(const std::array<Vec3, 8>& corners, const std::array<bool, 8>& projected, int32_t borderX,
                          int32_t borderY, int32_t limitW, int32_t limitH);

// The refraction texture size the coordinates are made for when the texture itself
// cannot tell: full screen, the powers of two from 256 (width) and 128 (height) that
// hold the window; windowed, the largest texture.
std::array<int32_t, 2> refractionTextureSize(int32_t windowW, int32_t windowH, bool windowed, int32_t maxTextureSize);

// Copies the window rectangle at (x, y) into the same place of `texture`; sides are
// cut to the largest texture.
void copyScreenToTexture(int32_t x, int32_t y, int32_t width, int32_t height, GLuint texture);

// The screen copy, refractShift and the screen-projected coordinates of one object's
// vertices at `positions` under a modelview matrix with the view's projection and viewport.
void computeRefraction(Object& object, const std::vector<Vec3>& positions, const Matrix4& modelview, const FrameView& view);
