// Procedural deformations of an object's mesh (the timeline's OBJDISTORT): bend,
// twist with bulge, and petal-like scaling by angles. Each recomputes the mesh from
// the rest shape (vertex frame 0), so repeated calls never accumulate. No GL: the
// renderer draws whatever the arrays hold; choosing the values is the timeline's job.
#pragma once
#include <cstdint>

#include "render/scene.h"

// Stores the current positions and normals as frame 0 when the object has no
// vertex frame yet (an object with VERTEXFX or MORPH frames keeps its own frame 0).
void storeRestFrame(Object& object);

// True when frame 0 can serve as the rest shape: its positions match the vertex
// count (a frame of another count is never read).
bool hasUsableRestFrame(const Object& object);

// True when the deformations act on the object this frame: not a dummy, visible on
// its last draw, with a usable rest frame.
bool canDistort(const Object& object);

// Positions and normals back to frame 0 (normals only when frame 0 carries them).
// Does nothing without a usable rest frame.
void restoreRestFrame(Object& object);

// Bends about the three axes by curvatures a, b, c (|value| < 1e-6 counts as 1e-6).
// The new normal is the mean of the rest normal and the bent one.
void bendObject(Object& object, float a, float b, float c);

// Bulges by k1..k3, then twists about z, y and x by t3, t2, t1 radians per unit
// along that axis. Normals follow unnormalised.
void twistObject(Object& object, float t1, float t2, float t3, float k1, float k2, float k3);

// Scales each vertex by amount x (3 - three cosines of its angles about the axes,
// with frequencies k and phases q) + 1. Normals are left as they are.
void scaleByAngles(Object& object, float q1, float q2, float q3, float k1, float k2, float k3, float amount);

// The OBJDISTORT styles at local time t: -1 rest shape, 0 petals, 1 twist, 2 bend;
// other styles do nothing. Stores the rest frame first when there is none.
void distortObject(Object& object, int32_t style, int32_t t, float ax, float ay, float az, float sx, float sy,
                   float sz);
