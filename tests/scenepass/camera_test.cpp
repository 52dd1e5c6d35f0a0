// The camera search: a usable view at the requested frame or the first later one,
// and the endings for cameras that are never usable.
#include "pass_fixture.h"
#include "render/camera.h"

namespace passtest {
namespace {

// One case of the camera search: the camera, the frame asked for, and what the placed view and its
// matrix must show. When identity is set, the matrix must come out unchanged and no eye-to-target
// check is made.
struct CameraCase {
    const char* what;
    Camera cam;
    int32_t frame;
    bool identity;  // the modelview matrix must stay as it was
    Vec3 eye;       // the eye and target the view must use
    Vec3 target;
    Vec3 worldUp;  // a direction that must point up on screen
    float roll;
};

// Starts from the fixture's default camera and replaces its eye and target tracks. The roll track
// is replaced only when roll keys are given, so cases without them keep whatever roll track
// camera() sets up.
Camera withKeys(std::initializer_list<std::pair<int32_t, Vec3>> eye, std::initializer_list<std::pair<int32_t, Vec3>> target,
                std::initializer_list<std::pair<int32_t, Vec3>> roll = {}) {
    Camera c = camera();
    keys(c.positionTrack, eye);
    keys(c.targetTrack, target);
    if (roll.size()) keys(c.rollTrack, roll);
    return c;
}

TEST_F(ScenePass, CameraUsesTheFirstUsableFrame) {
    Camera loaded = camera();
    loaded.position = {7, 0, 0};
    const Vec3 o{0, 0, 0}, z{0, 0, 1}, y{0, 1, 0};
    const CameraCase cases[] = {
        {"usable at once", camera(), 5, false, {0, -10, 0}, o, z, 0},
        {"eye on target first, apart one frame later (roll of that frame)",
         withKeys({{0, o}, {10, {0, -10, 0}}}, {{0, o}}, {{0, {0, 0, 0}}, {10, {100, 0, 0}}}), 0, false, {0, -1, 0}, o,
         z, 10},
        {"along z for two frames", withKeys({{0, {0, 0, 10}}, {10, {10, 0, 10}}}, {{0, o}}), 0, false, {2, 0, 10}, o, z,
         0},
        {"eye always on target", withKeys({{0, {1, 1, 1}}}, {{0, {1, 1, 1}}}), 3, true, {1, 1, 1}, {1, 1, 1}, z, 0},
        {"eye on target up to a key a million frames ahead",
         withKeys({{0, {1, 1, 1}}, {1000000, {1, 1, 1}}}, {{0, {1, 1, 1}}}), 0, true, {1, 1, 1}, {1, 1, 1}, z, 0},
        {"always along z: y is up", withKeys({{0, {0, 0, 10}}}, {{0, o}}), 4, false, {0, 0, 10}, o, y, 0},
        {"no keys: the loaded position", loaded, 9, false, {7, 0, 0}, o, z, 0},
    };
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(c.what);
        const CameraView cam = placeCamera(c.cam, c.frame);
        const Matrix4 v = ::cameraMatrix(cam);
        expectVecNear(cam.eye, c.eye);
        expectVecNear(cam.target, c.target);
        EXPECT_NEAR(cam.roll, c.roll, 1e-4f);
        // looks is false exactly in the cases that expect the matrix to stay as it was.
        EXPECT_EQ(cam.looks, !c.identity);
        if (c.identity) {
            expectMatrixNear(v, Matrix4{});
            continue;
        }
        // A look-at view carries the eye to the origin and the target onto the negative z axis at
        // the eye-to-target distance. A point one unit along worldUp from the eye must land
        // clearly above the centre, more than 0.1 in y.
        expectVecNear(apply(v, c.eye), {0, 0, 0});
        const float distance = vec3Length(c.target - c.eye);
        expectVecNear(apply(v, c.target), {0, 0, -distance});
        EXPECT_GT(apply(v, c.eye + c.worldUp).y, 0.1f);
    }
}

TEST_F(ScenePass, NoUsableCameraLeavesIdentity) {
    // Three ways to have no usable camera. -1 means no active camera. 0 indexes an empty camera
    // list. 2 is past the end of a one-camera list. Each must give hasCamera false and an identity
    // view.
    for (int32_t active : {-1, 0, 2}) {
        SCOPED_TRACE(active);
        Scene scene;
        if (active == 2) scene.cameras = {camera()};
        scene.activeCamera = active;
        const FrameView view = frameViewFromGl(scene, 0, 0);
        EXPECT_FALSE(view.hasCamera);
        expectMatrixNear(view.view, Matrix4{});
    }
}

}  // namespace
}  // namespace passtest
