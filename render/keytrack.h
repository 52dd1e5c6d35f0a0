// Animation key tracks: positions, scales and timeline curves (KeyTrack) and
// orientations (RotationTrack), evaluated at integer frames.
// Keys are added in increasing frame order by their loaders; nothing here sorts
// them. Rotation control quaternions are derived by the model loader.
#pragma once
#include <cstdint>
#include <vector>

#include "render/vecmath.h"

struct PositionKey {
    int32_t frame = 0;
    float tangentScale = 0.5f;  // factor applied when tangents are derived
    Vec3 value;
    Vec3 tangent;
};

// Owned by the record that holds it (object, camera, light, sprite, timeline
// parameter). keys has `capacity` slots; the first `count` are filled.
struct KeyTrack {
    int32_t capacity = 0;
    int32_t count = 0;
    std::vector<PositionKey> keys;
};

struct RotationKey {
    int32_t frame = 0;
    Quaternion q;           // absolute orientation at this frame
    Quaternion inControl;   // control point when arriving at this key
    Quaternion outControl;  // control point when leaving this key
};

struct RotationTrack {
    int32_t capacity = 0;
    int32_t count = 0;
    std::vector<RotationKey> keys;
};

// Makes room for n keys and empties the track (n below 1 gives no slots).
void trackInit(KeyTrack& track, int32_t n);
// Appends a key while there is a free slot; a key beyond the capacity is ignored.
void trackAddKey(KeyTrack& track, int32_t frame, float tangentScale, float x, float y, float z);
// Interior tangents from the neighbours scaled by the key's tangentScale; the end
// tangents become zero. Tracks of two keys or fewer are left alone.
void trackDeriveTangents(KeyTrack& track);
// Cubic Hermite value at frame. An empty track leaves out unchanged.
void trackEvaluate(const KeyTrack& track, int32_t frame, Vec3& out);
// Piecewise linear value at frame (the timeline's linear curves). An empty track
// leaves out unchanged.
void trackEvaluateLinear(const KeyTrack& track, int32_t frame, Vec3& out);

void rotationTrackInit(RotationTrack& track, int32_t n);
// Appends a key (controls start equal to q) while there is a free slot.
void rotationTrackAddKey(RotationTrack& track, int32_t frame, const Quaternion& q);
// Orientation at frame: slerp between two keys, a spherical Bezier through the
// control quaternions with more. An empty track leaves out unchanged.
void rotationTrackEvaluate(const RotationTrack& track, int32_t frame, Quaternion& out);
