// The active camera of a scene: eye, target and roll from its tracks.
#include "render/camera.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A view direction this close to the up axis (or to zero) cannot make a basis.
constexpr float ViewTolerance = 0.01125f;

int32_t lastKeyFrame(const KeyTrack& t) {
    const int32_t n = std::min<int32_t>(t.count, int32_t(t.keys.size()));
    return n > 0 ? t.keys[size_t(n - 1)].frame : INT32_MIN;
}

bool coincide(const Vec3& dir) {
    return std::fabs(dir.x) <= ViewTolerance && std::fabs(dir.y) <= ViewTolerance &&
           std::fabs(dir.z) <= ViewTolerance;
}

bool alongAxis(const Vec3& dir, const Vec3& up) { return std::fabs(vec3Dot(dir, up)) >= 1.0f - ViewTolerance; }

struct View {
    Vec3 eye, target, up;
    int32_t frame = 0;
};

// Eye and target at frame f; an empty track keeps the camera's own (loaded) value.
void evaluateView(const Camera& cam, int32_t f, Vec3& eye, Vec3& target) {
    eye = cam.position;
    target = cam.target;
    trackEvaluate(cam.positionTrack, f, eye);
    trackEvaluate(cam.targetTrack, f, target);
}

// The first frame from `frame` on whose view direction gives a basis with the
// up axis (0, 0, -1). The tracks hold still after their last keys, so the search
// ends there (and after CameraSearchFrames in any case).
bool findUsableView(const Camera& cam, int32_t frame, View& view) {
    const int32_t settled = std::max(lastKeyFrame(cam.positionTrack), lastKeyFrame(cam.targetTrack));
    for (int32_t step = 0; step <= CameraSearchFrames; ++step) {
        if (int64_t(frame) + step > INT32_MAX) return false;
        const int32_t f = frame + step;
        if (step > 0 && f - 1 > settled) return false;
        evaluateView(cam, f, view.eye, view.target);
        Vec3 dir = view.target - view.eye;
        vec3Normalize(dir);
        const Vec3 down{0.0f, 0.0f, -1.0f};
        if (coincide(dir) || alongAxis(dir, down)) continue;
        Vec3 side = vec3Cross(dir, down);
        vec3Normalize(side);
        Vec3 up = vec3Cross(dir, side);
        vec3Normalize(up);
        if (alongAxis(dir, up)) continue;
        view.up = up;
        view.frame = f;
        return true;
    }
    return false;
}

}  // namespace

CameraView placeCamera(const Camera& cam, int32_t frame) {
    CameraView c;
    c.zScale = cam.zScale;
    c.roll = cam.roll;
    View view;
    if (!findUsableView(cam, frame, view)) {
        // Never usable: the requested frame with the y axis up, or no view at all
        // when eye and target are one point.
        evaluateView(cam, frame, view.eye, view.target);
        view.up = {0.0f, 1.0f, 0.0f};
        view.frame = frame;
        c.eye = view.eye;
        c.target = view.target;
        Vec3 dir = view.target - view.eye;
        vec3Normalize(dir);
        if (coincide(dir)) return c;
    }
    c.eye = view.eye;
    c.target = view.target;
    c.up = view.up;
    Vec3 roll{cam.roll, 0.0f, 0.0f};
    trackEvaluate(cam.rollTrack, view.frame, roll);
    c.roll = roll.x;
    c.looks = true;
    return c;
}

Matrix4 cameraMatrix(const CameraView& c) {
    Matrix4 m;
    if (!c.looks) return m;
    matrixScale(m, 1.0f, 1.0f, c.zScale);
    matrixRotate(m, c.roll, 0.0f, 0.0f, 1.0f);
    matrixLookAt(m, c.eye, c.target, c.up);
    return m;
}

BillboardAxes billboardAxes(const CameraView& camera) {
    BillboardAxes a;
    a.dir = camera.target - camera.eye;
    vec3Normalize(a.dir);
    a.right = vec3Cross(a.dir, Vec3{0.0f, 0.0f, -1.0f});
    vec3Normalize(a.right);
    a.up = vec3Cross(a.dir, a.right);
    vec3Normalize(a.up);
    return a;
}
