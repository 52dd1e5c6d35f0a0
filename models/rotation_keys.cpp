// Absolute orientations from relative rotation keys, and their control quaternions.
#include "models/rotation_keys.h"

#include <cmath>

// Angle in radians; an angle of 0 gives (1, 0, 0, 0) whatever the axis.
Quaternion quatFromAxisAngle(float angle, float x, float y, float z) {
    const double half = double(angle) * 0.5;
    const double s = std::sin(half);
    return {float(std::cos(half)), float(x * s), float(y * s), float(z * s)};
}

// Worked in double: a = (0, 1, 0, 0) times b = (0, 0, 1, 0) gives (0, 0, 0, 1).
Quaternion quatMultiply(const Quaternion& a, const Quaternion& b) {
    const double aw = a.w, ax = a.x, ay = a.y, az = a.z;
    return {float(aw * b.w - ax * b.x - ay * b.y - az * b.z), float(aw * b.x + ax * b.w + ay * b.z - az * b.y),
            float(aw * b.y - ax * b.z + ay * b.w + az * b.x), float(aw * b.z + ax * b.y - ay * b.x + az * b.w)};
}

// Reads track.count entries of track.keys, which must hold at least that many.
void deriveRotationControls(RotationTrack& track) {
    const int32_t n = track.count;
    if (n <= 2) return;
    constexpr float Third = 0.33333334f;
    std::vector<RotationKey>& k = track.keys;
    // Only keys with both neighbours are done here; the two end keys get one control each after
    // the loop.
    for (int32_t i = 1; i + 1 < n; ++i) {
        const Quaternion a = quatSlerp(k[i].q, k[i - 1].q, 0.0f, -Third);
        const Quaternion b = quatSlerp(k[i].q, k[i + 1].q, 0.0f, Third);
        const Quaternion c = quatSlerp(a, b, 0.0f, 0.5f);
        k[i].outControl = c;
        k[i].inControl = quatSlerp(k[i].q, c, 0.0f, -1.0f);
    }
    k[0].outControl = quatSlerp(k[0].q, k[1].q, 0.0f, Third);
    k[n - 1].inControl = quatSlerp(k[n - 1].q, k[n - 2].q, 0.0f, Third);
}

// Matches deriveRotationControls: a count of 3 gives in controls for keys 1 and 2 and out controls
// for keys 0 and 1.
bool hasInControl(int32_t count, int32_t i) { return count > 2 && i > 0 && i < count; }
bool hasOutControl(int32_t count, int32_t i) { return count > 2 && i >= 0 && i + 1 < count; }
