// Each operation keeps the operand order and float rounding of the driver's own, so a
// matrix built here equals the one OpenGL builds from the same calls.
#include "render/matrix_ops.h"

#include <GL/glu.h>

#include <cmath>

// Element (row, col) sits at m[col * 4 + row]. Each result entry sums a's row against b's column
// in a fixed left-to-right order, which keeps the float rounding the same.
Matrix4 matrixMultiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row) {
        const float a0 = a.m[row], a1 = a.m[4 + row], a2 = a.m[8 + row], a3 = a.m[12 + row];
        for (int col = 0; col < 4; ++col) {
            const float* bc = b.m + col * 4;
            r.m[col * 4 + row] = a0 * bc[0] + a1 * bc[1] + a2 * bc[2] + a3 * bc[3];
        }
    }
    return r;
}

// m times a translation changes only the fourth column, to col0·x + col1·y + col2·z + col3.
// Example: from the identity, x 2 makes m[12] 2.
void matrixTranslate(Matrix4& m, float x, float y, float z) {
    for (int row = 0; row < 4; ++row)
        m.m[12 + row] = m.m[row] * x + m.m[4 + row] * y + m.m[8 + row] * z + m.m[12 + row];
}

// Scaling on the right multiplies the first three columns by x, y and z and leaves the fourth
// untouched.
void matrixScale(Matrix4& m, float x, float y, float z) {
    for (int row = 0; row < 4; ++row) {
        m.m[row] *= x;
        m.m[4 + row] *= y;
        m.m[8 + row] *= z;
    }
}

void matrixRotate(Matrix4& m, float degrees, float x, float y, float z) {
    // Degrees become radians in double, rounded once to float; sin and cos are then taken in
    // float.
    const float radians = float(double(degrees) * 3.14159265358979323846 / 180.0);
    const float s = std::sin(radians), c = std::cos(radians);
    Matrix4 r;
    // Rotations about one axis are written out exactly, without the 1 - c terms.
    if (x == 0.0f && y == 0.0f && z != 0.0f) {
        r.m[0] = c;
        r.m[5] = c;
        r.m[1] = z < 0.0f ? -s : s;
        r.m[4] = z < 0.0f ? s : -s;
    } else if (y == 0.0f && z == 0.0f && x != 0.0f) {
        r.m[5] = c;
        r.m[10] = c;
        r.m[6] = x < 0.0f ? -s : s;
        r.m[9] = x < 0.0f ? s : -s;
    } else if (x == 0.0f && z == 0.0f && y != 0.0f) {
        r.m[0] = c;
        r.m[10] = c;
        r.m[2] = y < 0.0f ? s : -s;
        r.m[8] = y < 0.0f ? -s : s;
    } else {
        // A general axis is normalised first. A length of 1e-4 or less returns before m is
        // touched.
        const float length = std::sqrt(x * x + y * y + z * z);
        if (length <= 1.0e-4f) return;
        x /= length;
        y /= length;
        z /= length;
        const float xx = x * x, yy = y * y, zz = z * z, xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * s, ys = y * s, zs = z * s, oneC = 1.0f - c;
        r.m[0] = (oneC * xx) + c;
        r.m[4] = (oneC * xy) - zs;
        r.m[8] = (oneC * zx) + ys;
        r.m[1] = (oneC * xy) + zs;
        r.m[5] = (oneC * yy) + c;
        r.m[9] = (oneC * yz) - xs;
        r.m[2] = (oneC * zx) - ys;
        r.m[6] = (oneC * yz) + xs;
        r.m[10] = (oneC * zz) + c;
    }
    // In m × r, a column vector meets r first, so the rotation applies before whatever m already
    // holds.
    m = matrixMultiply(m, r);
}

namespace {
// Unit length in float; a zero vector stays zero.
void normalizeFloat(float v[3]) {
    // Works in float throughout, so the result stays in float rounding.
    const float r = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (r == 0.0f) return;
    v[0] /= r;
    v[1] /= r;
    v[2] /= r;
}

void crossFloat(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
}  // namespace

// forward is the unit direction to target; side is forward × up, normalised; upOut is side ×
// forward. upOut is unit because both factors are unit and at right angles. up need not be unit. A
// zero forward, or an up parallel to it, leaves side zero.
void matrixLookAt(Matrix4& m, const Vec3& eye, const Vec3& target, const Vec3& up) {
    float forward[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const float upIn[3] = {up.x, up.y, up.z};
    float side[3], upOut[3];
    normalizeFloat(forward);
    crossFloat(forward, upIn, side);
    normalizeFloat(side);
    crossFloat(side, forward, upOut);
    Matrix4 r;
    r.m[0] = side[0];
    r.m[4] = side[1];
    r.m[8] = side[2];
    r.m[1] = upOut[0];
    r.m[5] = upOut[1];
    r.m[9] = upOut[2];
    r.m[2] = -forward[0];
    r.m[6] = -forward[1];
    r.m[10] = -forward[2];
    m = matrixMultiply(m, r);
    // The eye offset is applied after the rotation, on the right, so points are moved to the eye
    // before being turned.
    matrixTranslate(m, -eye.x, -eye.y, -eye.z);
}

bool projectToWindow(const Vec3& p, const Matrix4& modelview, const Matrix4& projection, const Viewport& viewport,
                     double& windowX, double& windowY, double& windowZ) {
    // gluProject takes GLdouble matrices and a GLint viewport, so both matrices are widened from
    // float here.
    GLdouble mv[16], pr[16];
    for (int i = 0; i < 16; ++i) {
        mv[i] = modelview.m[i];
        pr[i] = projection.m[i];
    }
    const GLint vp[4] = {viewport.x, viewport.y, viewport.width, viewport.height};
    return gluProject(p.x, p.y, p.z, mv, pr, vp, &windowX, &windowY, &windowZ) == GL_TRUE;
}
