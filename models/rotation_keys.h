// Rotation keys of the keyframer: the file stores each key as an angle and axis
// relative to the key before it; tracks hold absolute orientations with control
// quaternions for the spherical Bezier evaluation of render/keytrack.h.
#pragma once
#include "render/keytrack.h"

// (cos(angle / 2), axis sin(angle / 2)); the axis is taken as stored, not normalised.
Quaternion quatFromAxisAngle(float angle, float x, float y, float z);
// The Hamilton product a b.
Quaternion quatMultiply(const Quaternion& a, const Quaternion& b);

// Fills the in and out controls of a track of more than two keys; shorter tracks keep
// their controls equal to their keys. Interior keys get a control pair through the
// mean of their neighbours' directions, the ends a third of the way to their neighbour.
void deriveRotationControls(RotationTrack& track);
// Whether key i of a track of `count` keys has a derived in or out control.
bool hasInControl(int32_t count, int32_t i);
bool hasOutControl(int32_t count, int32_t i);
