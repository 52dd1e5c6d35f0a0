// Vectors, quaternions and 4x4 matrices shared by the renderer, the model loader,
// the scene set-up and the timeline, plus the segment/triangle test.
// Plain value records with free functions; every stored value is a 32-bit float,
// intermediate arithmetic runs in double. Key tracks live in render/keytrack.h.
#pragma once
#include <cstdint>

// Packed: vertex, normal and light arrays are handed to OpenGL as arrays of these.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
static_assert(sizeof(Vec3) == 12, "Vec3 must pack to 12 bytes for vertex arrays");

// Scalar part first.
struct Quaternion {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Column-major as OpenGL reads it: element m[col * 4 + row].
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

constexpr float Pi32 = 3.1415927f;  // pi as the 32-bit float the data formulas use

// Vectors.
Vec3 vec3Set(float x, float y, float z);
// In place; a vector of length exactly 0 becomes (0, 0, 0).
void vec3Normalize(Vec3& v);
Vec3 vec3Cross(const Vec3& a, const Vec3& b);
float vec3Dot(const Vec3& a, const Vec3& b);
float vec3Length(const Vec3& v);
float vec3LengthSquared(const Vec3& v);
void vec3Scale(Vec3& v, float s);
// i - 2 (n.i) n; n is expected to be a unit normal.
Vec3 vec3Reflect(const Vec3& n, const Vec3& i);
// Exact comparison, no tolerance.
bool vec3Equal(const Vec3& a, const Vec3& b);
// True when i == j or positions[i] and positions[j] are exactly equal.
bool sameVertex(const Vec3* positions, int32_t i, int32_t j);

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }

// Quaternions.
float quatDot(const Quaternion& a, const Quaternion& b);
Quaternion quatConjugate(const Quaternion& q);
Matrix4 quatToMatrix(const Quaternion& q);
// Spherical interpolation from a (t = 0) to b (t = 1) with `spin` extra half
// turns. No hemisphere flip and no renormalisation; nearly parallel inputs
// (|dot| within 1e-6 of 1) blend linearly.
Quaternion quatSlerp(const Quaternion& a, const Quaternion& b, float spin, float t);

// Matrices.
Matrix4 matrixTranspose(const Matrix4& m);
// Applies a transposed OpenGL matrix (rows consecutive) to a point, without the
// projective row.
Vec3 transformPoint(const Vec3& p, const Matrix4& transposed);

// Does the segment origin .. origin + direction hit triangle (c0, c1, c2)?
// outNormal always receives the unnormalised face normal (normalised on a hit when
// normalizeNormal is set); outT receives the hit's fraction along the segment.
bool segmentHitsTriangle(const Vec3& origin, const Vec3& direction, const Vec3& c0, const Vec3& c1,
                         const Vec3& c2, float& outT, Vec3& outNormal, bool cullBackFaces,
                         bool normalizeNormal);
