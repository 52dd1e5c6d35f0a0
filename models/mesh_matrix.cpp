// Mesh matrices from the local axes chunk and the keyframer pivot.
#include "models/mesh_matrix.h"

#include <cmath>

namespace {

// 1 / squared length of row i of m, or 0 when the row has no usable length.
double rowScale(const Matrix4& m, int i) {
    const double a = m.m[i], b = m.m[i + 4], c = m.m[i + 8];
    const double sq = a * a + b * b + c * c;
    return sq > 0.0 && std::isfinite(sq) ? 1.0 / sq : 0.0;
}

// The product as a float, or 0 when it does not fit one: a row of unusable length, or
// an axis so short that its inverse overflows, leaves zeros rather than NaN or
// infinities that would turn into NaN further on.
float scaled(double v, double s) {
    const float r = float(v * s);
    return std::isfinite(r) ? r : 0.0f;
}

}  // namespace

Matrix4 axesMatrix(const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis) {
    Matrix4 a;
    const Vec3* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int i = 0; i < 3; ++i) {
        a.m[i] = axes[i]->x;
        a.m[i + 4] = axes[i]->y;
        a.m[i + 8] = axes[i]->z;
    }
    return a;
}

Matrix4 rowScaledInverse(const Matrix4& m) {
    Matrix4 r = m;
    for (int i = 0; i < 3; ++i) {
        const double s = rowScale(m, i);
        for (int col = 0; col < 3; ++col) r.m[col * 4 + i] = scaled(m.m[col * 4 + i], s);
    }
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    r.m[15] = 1.0f;
    return r;
}

Matrix4 affineInverse(const Matrix4& m) {
    Matrix4 r;
    for (int i = 0; i < 3; ++i) {
        const double s = rowScale(m, i);
        r.m[i] = scaled(m.m[4 * i], s);
        r.m[i + 4] = scaled(m.m[4 * i + 1], s);
        r.m[i + 8] = scaled(m.m[4 * i + 2], s);
    }
    for (int i = 0; i < 3; ++i)
        r.m[12 + i] = scaled(-(double(r.m[i]) * m.m[12] + double(r.m[i + 4]) * m.m[13] + double(r.m[i + 8]) * m.m[14]),
                             1.0);
    r.m[3] = r.m[7] = r.m[11] = 0.0f;
    r.m[15] = 1.0f;
    return r;
}

bool applyPivot(Matrix4& meshMatrix, Matrix4& meshMatrixInverse, const Vec3& p) {
    const float t[3] = {meshMatrix.m[12] - p.x, meshMatrix.m[13] - p.y, meshMatrix.m[14] - p.z};
    for (float v : t)
        if (!std::isfinite(v)) return false;
    for (int i = 0; i < 3; ++i) meshMatrix.m[12 + i] = t[i];
    meshMatrixInverse = affineInverse(meshMatrix);
    return true;
}
