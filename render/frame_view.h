// What the scene pass works out once per scene and frame, before anything is drawn:
// where the active camera looks, the matrices and viewport, and where each light is
// and how bright. Every stage of the pass reads it by const reference; nothing
// writes it back into the scene's cameras or lights, and no stage asks OpenGL for a
// matrix.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "render/matrix_ops.h"
#include "render/scene_limits.h"

struct Scene;

// Light positions in one object's local space, light i in entry i.
using LightTable = std::array<Vec3, MaxSceneLights>;

// The active camera at this frame.
struct CameraView {
    Vec3 eye;
    Vec3 target;
    Vec3 up{0.0f, 0.0f, -1.0f};
    float roll = 0.0f;
    float zScale = 1.0f;
    // False when eye and target are one point: the view matrix stays the identity.
    bool looks = false;
};

// One scene light at this frame.
struct PlacedLight {
    Vec3 position;         // along its track
    Vec3 screenPosition;   // window x, y from the viewport centre, and depth
    bool onScreen = true;  // inside the viewport and between the depth planes
    std::array<float, 4> colour{0.0f, 0.0f, 0.0f, 1.0f};  // pulsed diffuse, each channel in 0..1
};

// Each object's place under its parents at the view's frame, worked out once per
// pass, parents first: `forward` is the object's animated transform after its
// parents' (without its mesh matrix), `inverse` the way back. Indexed like the
// scene's objects; `parent` as resolved at load.
struct ObjectTransforms {
    std::vector<int32_t> parent;
    std::vector<Matrix4> forward;
    std::vector<Matrix4> inverse;
};

struct FrameView {
    int32_t frame = 0;
    int32_t previousFrame = 0;
    bool hasCamera = false;  // the scene has an active camera
    CameraView camera;
    Matrix4 projection;
    Matrix4 view;  // the modelview matrix the camera gives (identity without one)
    Viewport viewport;
    int32_t lightCount = 0;  // lights in use: the scene's, at most MaxSceneLights
    std::array<PlacedLight, MaxSceneLights> lights{};
    bool lit = false;  // ambient lighting on and at least one light
    ObjectTransforms objects;
};

// The view of a scene at a frame under a projection and viewport.
FrameView makeFrameView(const Scene& scene, int32_t frame, int32_t previousFrame, const Matrix4& projection,
                        const Viewport& viewport);
// The same under the projection and viewport OpenGL has now (set by the display and
// the timeline's VIEWPORT): the pass's only reads of OpenGL state for its matrices.
FrameView frameViewFromGl(const Scene& scene, int32_t frame, int32_t previousFrame);

// A box's eight corners seen in the view under a modelview matrix: window positions
// from the viewport centre with their depth (zero where a corner does not project,
// which counts as beyond every side), whether any part may be on screen (not all
// corners beyond one side of the view volume), and the product of the depths of the corners between the depth planes.
struct ProjectedBox {
    std::array<Vec3, 8> corners{};
    bool mayBeVisible = true;
    double depthProduct = 1.0;
};
ProjectedBox projectBox(const std::array<Vec3, 8>& corners, const Matrix4& modelview, const FrameView& view);
