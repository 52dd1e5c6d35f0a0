// Rotation keys for the file: the source gives absolute orientations, the file
// holds each key relative to the one before it (angle in radians about an axis),
// and the model loader multiplies them up again: q := q * quatFromAxisAngle(key).
#pragma once
#include <array>
#include <vector>

#include "render/vecmath.h"

// Quaternion in double, scalar first.
struct QuatD {
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
};

// (cos(angle / 2), axis * sin(angle / 2)); the axis is used as given.
QuatD quatFromAxisAngleD(double angleRadians, double x, double y, double z);
// The Hamilton product a b.
QuatD quatMultiplyD(const QuatD& a, const QuatD& b);

// The orientation whose matrix, as the player draws it (quatToMatrix), turns the
// local axes of a mesh back onto the mesh: the rotation that places an unanimated
// mesh where its vertices are. The axes must be orthonormal and right-handed.
QuatD quatFromLocalAxes(const std::array<Vec3, 3>& axes);

// One key of the file: angle in radians about a unit axis.
struct RelativeRotation {
    float angle = 0.0f;
    float x = 0.0f, y = 0.0f, z = 1.0f;
};

// The file's keys for these absolute orientations. Each key is taken relative to
// the orientation the loader will have built from the keys already written (in
// 32-bit floats), so rounding does not pile up over a long track.
std::vector<RelativeRotation> relativeRotationKeys(const std::vector<QuatD>& absolute);
