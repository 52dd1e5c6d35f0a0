// Absolute orientations to the relative axis-angle keys of the file.
#include "tools/model/model_rotation.h"

#include <cmath>

QuatD quatFromAxisAngleD(double angleRadians, double x, double y, double z) {
    const double s = std::sin(angleRadians * 0.5);
    return {std::cos(angleRadians * 0.5), x * s, y * s, z * s};
}

QuatD quatMultiplyD(const QuatD& a, const QuatD& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

QuatD quatFromLocalAxes(const std::array<Vec3, 3>& axes) {
    // The player draws quatToMatrix(q), the transpose of the usual rotation matrix of
    // q; it must map local coordinates back to the mesh's, i.e. be the transpose of
    // the matrix A whose rows are the axes. So q is the usual quaternion of A.
    double a[3][3];
    for (int i = 0; i < 3; ++i) {
        a[i][0] = axes[size_t(i)].x;
        a[i][1] = axes[size_t(i)].y;
        a[i][2] = axes[size_t(i)].z;
    }
    QuatD q;
    const double trace = a[0][0] + a[1][1] + a[2][2];
    if (trace > 0.0) {
        const double s = 2.0 * std::sqrt(trace + 1.0);
        q = {0.25 * s, (a[2][1] - a[1][2]) / s, (a[0][2] - a[2][0]) / s, (a[1][0] - a[0][1]) / s};
    } else if (a[0][0] > a[1][1] && a[0][0] > a[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + a[0][0] - a[1][1] - a[2][2]);
        q = {(a[2][1] - a[1][2]) / s, 0.25 * s, (a[0][1] + a[1][0]) / s, (a[0][2] + a[2][0]) / s};
    } else if (a[1][1] > a[2][2]) {
        const double s = 2.0 * std::sqrt(1.0 + a[1][1] - a[0][0] - a[2][2]);
        q = {(a[0][2] - a[2][0]) / s, (a[0][1] + a[1][0]) / s, 0.25 * s, (a[1][2] + a[2][1]) / s};
    } else {
        const double s = 2.0 * std::sqrt(1.0 + a[2][2] - a[0][0] - a[1][1]);
        q = {(a[1][0] - a[0][1]) / s, (a[0][2] + a[2][0]) / s, (a[1][2] + a[2][1]) / s, 0.25 * s};
    }
    const double len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return {q.w / len, q.x / len, q.y / len, q.z / len};
}

std::vector<RelativeRotation> relativeRotationKeys(const std::vector<QuatD>& absolute) {
    std::vector<RelativeRotation> keys;
    keys.reserve(absolute.size());
    QuatD built;  // what the loader holds after the keys written so far
    for (const QuatD& q : absolute) {
        // rel = built^-1 q; built is nearly a unit quaternion, its inverse is the
        // conjugate over the squared length.
        const double n2 = built.w * built.w + built.x * built.x + built.y * built.y + built.z * built.z;
        QuatD rel = quatMultiplyD({built.w / n2, -built.x / n2, -built.y / n2, -built.z / n2}, q);
        const double len = std::sqrt(rel.w * rel.w + rel.x * rel.x + rel.y * rel.y + rel.z * rel.z);
        rel = {rel.w / len, rel.x / len, rel.y / len, rel.z / len};
        // The angle keeps the sign of w, so the product gives back q itself, not -q:
        // the player interpolates without a hemisphere flip and the two differ.
        const double s = std::sqrt(rel.x * rel.x + rel.y * rel.y + rel.z * rel.z);
        RelativeRotation k;
        k.angle = float(2.0 * std::atan2(s, rel.w));
        if (s > 0.0) {
            k.x = float(rel.x / s);
            k.y = float(rel.y / s);
            k.z = float(rel.z / s);
        }
        keys.push_back(k);
        const QuatD step = quatFromAxisAngleD(k.angle, k.x, k.y, k.z);
        const QuatD next = quatMultiplyD(built, step);
        built = {float(next.w), float(next.x), float(next.y), float(next.z)};
    }
    return keys;
}
