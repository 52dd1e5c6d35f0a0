// The fixed pipeline's matrix operations done on the CPU, to the bit: the renderer
// keeps every matrix it draws with itself instead of asking OpenGL for it, and the
// same operations on both sides give the same floats. Matrices are column-major
// (Matrix4), and each operation multiplies onto the right as OpenGL's do.
#pragma once
#include <array>
#include <cstdint>

#include "render/vecmath.h"

struct Viewport {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// a x b.
Matrix4 matrixMultiply(const Matrix4& a, const Matrix4& b);
// m := m x translation / scaling / rotation (degrees about an axis; an axis shorter
// than 1e-4 leaves m alone) / a camera at eye looking at target.
void matrixTranslate(Matrix4& m, float x, float y, float z);
void matrixScale(Matrix4& m, float x, float y, float z);
void matrixRotate(Matrix4& m, float degrees, float x, float y, float z);
void matrixLookAt(Matrix4& m, const Vec3& eye, const Vec3& target, const Vec3& up);

// Object to window coordinates, in double as the GL utility library does it; false
// when the point projects to w = 0.
bool projectToWindow(const Vec3& point, const Matrix4& modelview, const Matrix4& projection, const Viewport& viewport,
                     double& windowX, double& windowY, double& windowZ);
