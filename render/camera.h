// The active camera of a scene at a frame: eye, target and roll from its tracks,
// searched forward past frames where it cannot make a view, and the matrix it gives.
#pragma once
#include <cstdint>

#include "render/frame_view.h"
#include "render/scene.h"

// A camera whose view is unusable (eye on target, or looking along z) is searched
// forward at most this many frames for a usable one.
constexpr int32_t CameraSearchFrames = 10000;

CameraView placeCamera(const Camera& camera, int32_t frame);
// z scale, roll, then the look from eye to target; the identity when it does not look.
Matrix4 cameraMatrix(const CameraView& camera);

// The camera's view direction with the right and up axes across it that glows,
// flares and particles face the viewer with.
struct BillboardAxes {
    Vec3 dir, right, up;
};
BillboardAxes billboardAxes(const CameraView& camera);
