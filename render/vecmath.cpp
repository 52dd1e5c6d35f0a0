// Vector, quaternion and matrix arithmetic and the segment/triangle test.
#include "render/vecmath.h"

#include <cmath>
#include <limits>
#include <numbers>

Vec3 vec3Set(float x, float y, float z) { return {x, y, z}; }

void vec3Normalize(Vec3& v) {
    // The length is stored as a float first and its reciprocal applied to each
    // component, so results match the renderer's other normalised vectors bit for bit.
    float len = static_cast<float>(
        std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
    // Only an exact zero length is caught; a tiny nonzero vector is still divided by its length.
    if (len == 0.0f) {
        v = {0.0f, 0.0f, 0.0f};
        return;
    }
    double inv = 1.0 / len;
    v = {float(v.x * inv), float(v.y * inv), float(v.z * inv)};
}

Vec3 vec3Cross(const Vec3& a, const Vec3& b) {
    // Each component is computed in double and rounded to float once.
    return {float(double(a.y) * b.z - double(b.y) * a.z), float(double(a.z) * b.x - double(b.z) * a.x),
            float(double(a.x) * b.y - double(b.x) * a.y)};
}

float vec3Dot(const Vec3& a, const Vec3& b) {
    return float(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

float vec3Length(const Vec3& v) {
    return float(std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
}

float vec3LengthSquared(const Vec3& v) {
    return float(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
}

void vec3Scale(Vec3& v, float s) { v = {v.x * s, v.y * s, v.z * s}; }

Vec3 vec3Reflect(const Vec3& n, const Vec3& i) {
    // d is twice the dot product, so for a unit n the part of i along n is reversed and the rest
    // is kept.
    double d = 2.0 * (double(n.x) * i.x + double(n.y) * i.y + double(n.z) * i.z);
    return {float(i.x - d * n.x), float(i.y - d * n.y), float(i.z - d * n.z)};
}

bool vec3Equal(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool sameVertex(const Vec3* positions, int32_t i, int32_t j) {
    return i == j || vec3Equal(positions[i], positions[j]);
}

float quatDot(const Quaternion& a, const Quaternion& b) {
    return float(double(a.w) * b.w + double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}

Quaternion quatConjugate(const Quaternion& q) { return {q.w, -q.x, -q.y, -q.z}; }

// For a unit quaternion this is the rotation matrix with rows consecutive, m[row * 4 + col], the
// layout transformPoint reads. A non-unit quaternion yields a matrix that is not a pure rotation.
Matrix4 quatToMatrix(const Quaternion& q) {
    double xx2 = 2.0 * q.x * q.x, yy2 = 2.0 * q.y * q.y, zz2 = 2.0 * q.z * q.z;
    double xy2 = 2.0 * q.x * q.y, xz2 = 2.0 * q.x * q.z, yz2 = 2.0 * q.y * q.z;
    double wx2 = 2.0 * q.w * q.x, wy2 = 2.0 * q.w * q.y, wz2 = 2.0 * q.w * q.z;
    Matrix4 r;
    r.m[0] = float(1.0 - (yy2 + zz2));
    r.m[1] = float(xy2 - wz2);
    r.m[2] = float(xz2 + wy2);
    r.m[3] = 0.0f;
    r.m[4] = float(xy2 + wz2);
    r.m[5] = float(1.0 - (xx2 + zz2));
    r.m[6] = float(yz2 - wx2);
    r.m[7] = 0.0f;
    r.m[8] = float(xz2 - wy2);
    r.m[9] = float(yz2 + wx2);
    r.m[10] = float(1.0 - (xx2 + yy2));
    r.m[11] = 0.0f;
    r.m[12] = r.m[13] = r.m[14] = 0.0f;
    r.m[15] = 1.0f;
    return r;
}

Quaternion quatSlerp(const Quaternion& a, const Quaternion& b, float spin, float t) {
    // The sign of c is kept, so a and b on opposite hemispheres interpolate the long way round.
    float c = quatDot(a, b);
    double s0, s1;
    if (1.0f - std::fabs(c) < 1e-6f) {
        // Nearly parallel (or opposite): sin(omega) is about 0, blend linearly.
        s0 = 1.0 - t;
        s1 = t;
    } else {
        double omega = std::acos(double(c));
        double k = 1.0 / std::sin(omega);
        // spin adds spin half turns to the swept angle. With spin 0 and t = 1, s0 = sin(0) = 0 and
        // s1 = sin(omega) * k = 1, which gives b.
        double phi = omega + double(spin) * std::numbers::pi;
        // At t = 0, s0 = sin(omega) * k = 1 and s1 = 0, so the result is a whatever spin is.
        s0 = std::sin(omega - t * phi) * k;
        s1 = std::sin(t * phi) * k;
    }
    return {float(s0 * a.w + s1 * b.w), float(s0 * a.x + s1 * b.x), float(s0 * a.y + s1 * b.y),
            float(s0 * a.z + s1 * b.z)};
}

Matrix4 matrixTranspose(const Matrix4& m) {
    Matrix4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) r.m[row * 4 + col] = m.m[col * 4 + row];
    return r;
}

Vec3 transformPoint(const Vec3& p, const Matrix4& t) {
    const float* m = t.m;
    // The translation is read from m[3], m[7] and m[11], the last column of each consecutive row.
    return {float(double(m[0]) * p.x + double(m[1]) * p.y + double(m[2]) * p.z + m[3]),
            float(double(m[4]) * p.x + double(m[5]) * p.y + double(m[6]) * p.z + m[7]),
            float(double(m[8]) * p.x + double(m[9]) * p.y + double(m[10]) * p.z + m[11])};
}

bool segmentHitsTriangle(const Vec3& origin, const Vec3& direction, const Vec3& c0, const Vec3& c1,
                         const Vec3& c2, float& outT, Vec3& outNormal, bool cullBackFaces,
                         bool normalizeNormal) {
    Vec3 e1 = c1 - c0;
    Vec3 e2 = c2 - c0;
    outNormal = vec3Cross(e1, e2);
    // With culling, a triangle is hit only when (c1 - c0) x (c2 - c0) faces against the direction;
    // a direction along the normal or at a right angle to it is rejected.
    if (cullBackFaces && vec3Dot(outNormal, direction) >= 0.0f) return false;
    Vec3 p = vec3Cross(direction, e2);
    float det = vec3Dot(e1, p);
    // A determinant within 1e-4 of zero means the segment is nearly parallel to the triangle's
    // plane.
    if (det > -0.0001f && det < 0.0001f) return false;
    double inv = 1.0 / det;
    Vec3 s = origin - c0;
    double u = vec3Dot(s, p) * inv;
    // u and v are the barycentric weights of c1 and c2; the point is inside when both are
    // nonnegative and their sum is at most 1.
    if (u < 0.0 || u > 1.0) return false;
    Vec3 q = vec3Cross(s, e1);
    double v = vec3Dot(direction, q) * inv;
    if (v < 0.0 || u + v > 1.0) return false;
    outT = float(vec3Dot(e2, q) * inv);
    // direction spans the whole segment, so t in [0, 1] keeps the hit between origin and origin +
    // direction.
    if (outT < 0.0f || outT > 1.0f) return false;
    // The normal is normalised only on a hit; every earlier rejection leaves it unnormalised.
    if (normalizeNormal) vec3Normalize(outNormal);
    return true;
}
