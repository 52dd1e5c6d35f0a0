// Soft-body steps: the control points of a FLEX object as point masses on damped
// springs along the mesh edges, pulled by gravity and integrated with a fourth-order
// Runge-Kutta step (or Euler forms), retried when they run into something. Finding
// and answering contacts is flex_contacts' job, rebuilding the drawn mesh flex_mesh's.
#pragma once
#include <cstdint>

#include "render/scene.h"

// Attempts per step before the body gives up and keeps its positions.
constexpr int32_t MaxFlexAttempts = 5;

// Integrators: plain Euler, midpoint, and the Runge-Kutta step the player uses.
enum FlexMethod : int32_t { FlexEuler = 0, FlexMidpoint = 1, FlexRungeKutta = 2 };

// Force on every point of stage `stage` (0 live, 1..4 the stages): gravity times
// mass, velocity damping, and a damped spring along each control edge. Points that
// shared a position at set-up (a mesh split at its seams) each get the springs of
// all of them, so they move as one corner.
void computeForces(FlexBody& body, int32_t stage);
// Gives the points of each such corner their mean velocity (after bounces, which
// reach single points).
void weldVelocities(FlexBody& body);
// Velocity and position of stage `to` from stage 0 moved by stage `from`'s force and
// velocity over h. Both are read before either is written.
void eulerStage(FlexBody& body, int32_t fromStage, int32_t toStage, float h);

// Advances soft body `objectIndex` by `substeps` steps of timeStep. A step that ends
// in contacts is undone and retried with bounced velocities; after the fifth try the
// body keeps its positions, its velocities are scrambled and the remaining substeps
// are dropped. A step that leaves infinities or NaN is undone with the velocities
// cleared (said once per body on stderr). Unknown methods run the Runge-Kutta step.
void flexStep(Scene& scene, int32_t objectIndex, int32_t substeps, float timeStep, int32_t method);
