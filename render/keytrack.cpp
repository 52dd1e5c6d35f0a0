// Key-track construction and evaluation (Hermite, linear and rotation tracks).
#include "render/keytrack.h"

#include <cmath>
#include <numbers>

namespace {

// Fraction of the way from frame a to frame b, stored as a float. Differences run
// in double so frames near the int32 limits cannot overflow.
float segmentFraction(int32_t f, int32_t a, int32_t b) {
    // Example: f 15 between frames 10 and 20 gives 0.5. Callers pass f after a and no later than
    // b, so the result lies in 0..1.
    return float((double(f) - double(a)) / (double(b) - double(a)));
}

// Each component is worked in double and rounded to float once.
Vec3 lerpVec3(const Vec3& a, const Vec3& b, float t) {
    return {float(a.x + (double(b.x) - a.x) * t), float(a.y + (double(b.y) - a.y) * t),
            float(a.z + (double(b.z) - a.z) * t)};
}

// Index i of the first segment with frame[i] <= f < frame[i+1], or -1.
template <typename Key>
int32_t findSegment(const std::vector<Key>& keys, int32_t count, int32_t f) {
    // A linear scan from the first key. A segment whose two keys share a frame matches nothing and
    // is skipped. A frame at or past the last key gives -1.
    for (int32_t i = 0; i + 1 < count; ++i)
        if (keys[i].frame <= f && f < keys[i + 1].frame) return i;
    return -1;
}

// The cases shared by both position evaluators; returns false when a segment of a
// track with more than two keys has to be interpolated (segment in *seg).
bool evaluateSimpleCases(const KeyTrack& track, int32_t f, Vec3& out, int32_t* seg) {
    const std::vector<PositionKey>& k = track.keys;
    // A frame at or before the first key, or any frame of a one-key track, takes the first key's
    // value.
    if (f <= k[0].frame || track.count == 1) {
        out = k[0].value;
        return true;
    }
    // A two-key track is linear even for the Hermite evaluator, since its tangents are never
    // derived. Past the second key the value is held.
    if (track.count == 2) {
        out = f <= k[1].frame ? lerpVec3(k[0].value, k[1].value, segmentFraction(f, k[0].frame, k[1].frame))
                              : k[1].value;
        return true;
    }
    *seg = findSegment(k, track.count, f);
    // A frame at or beyond the last key holds the last value.
    if (*seg < 0) {
        out = k[track.count - 1].value;
        return true;
    }
    return false;
}

}  // namespace

void trackInit(KeyTrack& track, int32_t n) {
    // A negative n gives no slots, so every later trackAddKey is dropped.
    track.capacity = n > 0 ? n : 0;
    track.count = 0;
    track.keys.assign(size_t(track.capacity), PositionKey{});
}

void trackAddKey(KeyTrack& track, int32_t frame, float tangentScale, float x, float y, float z) {
    if (track.count >= track.capacity) return;
    PositionKey& k = track.keys[size_t(track.count)];
    k.frame = frame;
    k.tangentScale = tangentScale;
    k.value = {x, y, z};
    // The tangent starts at zero until trackDeriveTangents runs, which must come after all keys
    // are added.
    k.tangent = {0.0f, 0.0f, 0.0f};
    ++track.count;
}

void trackDeriveTangents(KeyTrack& track) {
    if (track.count <= 2) return;
    std::vector<PositionKey>& k = track.keys;
    // Example: with the default scale 0.5, neighbours at x 0 and 4 give tangent 2. Only values are
    // used, not frame spacing, so uneven keys get the same tangent.
    for (int32_t i = 1; i + 1 < track.count; ++i) {
        double s = k[i].tangentScale;
        k[i].tangent = {float((double(k[i + 1].value.x) - k[i - 1].value.x) * s),
                        float((double(k[i + 1].value.y) - k[i - 1].value.y) * s),
                        float((double(k[i + 1].value.z) - k[i - 1].value.z) * s)};
    }
    k[0].tangent = {0.0f, 0.0f, 0.0f};
    k[track.count - 1].tangent = {0.0f, 0.0f, 0.0f};
}

void trackEvaluate(const KeyTrack& track, int32_t f, Vec3& out) {
    if (track.count <= 0) return;
    int32_t i = -1;
    if (evaluateSimpleCases(track, f, out, &i)) return;
    const PositionKey& a = track.keys[i];
    const PositionKey& b = track.keys[i + 1];
    // Hermite basis: at t 0 only h1 is 1, giving a.value; at t 1 only h2 is 1, giving b.value. The
    // tangents are not scaled by the segment's length in frames.
    double t = segmentFraction(f, a.frame, b.frame);
    double t2 = t * t, t3 = t2 * t;
    double h1 = 2 * t3 - 3 * t2 + 1, h2 = -2 * t3 + 3 * t2, h3 = t3 - 2 * t2 + t, h4 = t3 - t2;
    out = {float(h1 * a.value.x + h2 * b.value.x + h3 * a.tangent.x + h4 * b.tangent.x),
           float(h1 * a.value.y + h2 * b.value.y + h3 * a.tangent.y + h4 * b.tangent.y),
           float(h1 * a.value.z + h2 * b.value.z + h3 * a.tangent.z + h4 * b.tangent.z)};
}

void trackEvaluateLinear(const KeyTrack& track, int32_t f, Vec3& out) {
    if (track.count <= 0) return;
    int32_t i = -1;
    if (evaluateSimpleCases(track, f, out, &i)) return;
    const PositionKey& a = track.keys[i];
    const PositionKey& b = track.keys[i + 1];
    out = lerpVec3(a.value, b.value, segmentFraction(f, a.frame, b.frame));
}

void rotationTrackInit(RotationTrack& track, int32_t n) {
    track.capacity = n > 0 ? n : 0;
    track.count = 0;
    track.keys.assign(size_t(track.capacity), RotationKey{});
}

void rotationTrackAddKey(RotationTrack& track, int32_t frame, const Quaternion& q) {
    if (track.count >= track.capacity) return;
    // The control quaternions are set equal to q here and stay so until the loader derives them.
    track.keys[size_t(track.count)] = {frame, q, q, q};
    ++track.count;
}

void rotationTrackEvaluate(const RotationTrack& track, int32_t f, Quaternion& out) {
    if (track.count <= 0) return;
    const std::vector<RotationKey>& k = track.keys;
    // Frames at or before the first key clamp to its orientation, as positions do.
    if (track.count == 1 || f <= k[0].frame) {
        out = k[0].q;
        return;
    }
    if (track.count == 2) {
        // Two keys use a plain slerp with zero spin and ignore the controls; past the second key
        // the last orientation is held.
        out = f > k[1].frame ? k[1].q : quatSlerp(k[0].q, k[1].q, 0.0f, segmentFraction(f, k[0].frame, k[1].frame));
        return;
    }
    int32_t i = findSegment(k, track.count, f);
    if (i < 0) {
        out = k[track.count - 1].q;
        return;
    }
    const RotationKey& a = k[i];
    const RotationKey& b = k[i + 1];
    float t = segmentFraction(f, a.frame, b.frame);
    // Whole turns encoded in the difference of the w components; 0 for unit quaternions.
    float spin = float(std::trunc((double(b.q.w) - a.q.w) / (2.0 * std::numbers::pi)));
    // Three rounds of slerp at the same t over a.q, a.outControl, b.inControl and b.q form de
    // Casteljau's construction of the cubic.
    Quaternion p1 = quatSlerp(a.q, a.outControl, spin, t);
    Quaternion p2 = quatSlerp(a.outControl, b.inControl, spin, t);
    Quaternion p3 = quatSlerp(b.inControl, b.q, spin, t);
    Quaternion p4 = quatSlerp(p1, p2, spin, t);
    Quaternion p5 = quatSlerp(p2, p3, spin, t);
    out = quatSlerp(p4, p5, spin, t);
}
