// Object transforms: the hierarchy against matrices computed here, broken
// hierarchies, scales of zero, objects without keyframer data, and the light table.
#include "pass_fixture.h"

namespace passtest {
namespace {

Quaternion aboutAxis(float degrees, Vec3 axis) {
    const float h = degrees * Pi32 / 360.0f;
    return {std::cos(h), axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h)};
}

Object posed(const std::string& name, const std::string& parent, Vec3 pos, Quaternion q, Vec3 scale) {
    Object o = box(name);
    o.parentName = parent;
    keys(o.positionTrack, {{0, pos}});
    rotationKey(o.rotationTrack, q);
    keys(o.scaleTrack, {{0, scale}});
    return o;
}

Matrix4 own(Vec3 pos, Quaternion q, Vec3 scale) {
    return multiply(multiply(translation(pos), quatToMatrix(q)), scaling(scale));
}

Matrix4 transformOf(const Scene& scene, int32_t i, bool withMesh, bool inverse) {
    glLoadIdentity();
    applyObjectTransform(scene, i, 0, withMesh, inverse);
    return currentMatrix(GL_MODELVIEW_MATRIX);
}

// Grandparent, parent and child, each turned, moved and scaled; the child has a mesh matrix.
struct Family {
    Scene scene;
    Matrix4 g, p, c, mesh;
    Family() {
        const Quaternion qg = aboutAxis(90, {0, 0, 1}), qp = aboutAxis(30, {1, 0, 0}), qc = aboutAxis(-45, {0, 1, 0});
        Object child = posed("CHILD", "PARENT", {4, 0, 0}, qc, {1, 1, 0.5f});
        child.meshMatrix = multiply(translation({0.5f, 0, 0}), scaling({2, 1, 1}));
        child.meshMatrixInverse = multiply(scaling({0.5f, 1, 1}), translation({-0.5f, 0, 0}));
        child.pivot = {1, 1, 1};
        Object grand = posed("GRAND", "", {1, 2, 3}, qg, {2, 2, 2});
        grand.meshMatrix = translation({100, 0, 0});  // parents never use theirs
        grand.meshMatrixInverse = translation({-100, 0, 0});
        scene.objects = {child, posed("PARENT", "GRAND", {0, 5, 0}, qp, {1, 3, 1}), grand};
        g = own({1, 2, 3}, qg, {2, 2, 2});
        p = own({0, 5, 0}, qp, {1, 3, 1});
        c = own({4, 0, 0}, qc, {1, 1, 0.5f});
        mesh = multiply(child.meshMatrix, translation(child.pivot));
    }
};

TEST_F(ScenePass, ThreeLevelHierarchy) {
    Family f;
    const Matrix4 chain = multiply(multiply(f.g, f.p), f.c);
    expectMatrixNear(transformOf(f.scene, 0, true, false), multiply(chain, f.mesh));
    expectMatrixNear(transformOf(f.scene, 0, false, false), chain);
    expectMatrixNear(transformOf(f.scene, 1, true, false), multiply(f.g, f.p));
    // The inverse undoes the forward transform, mesh matrix included.
    const Matrix4 inverse = transformOf(f.scene, 0, true, true);
    expectMatrixNear(multiply(inverse, multiply(chain, f.mesh)), Matrix4{});
}

TEST_F(ScenePass, BrokenHierarchiesEnd) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> nameAndParent;  // object i moves by (10^i, 0, 0)
        float expectedX;                                                 // object 0's translation
    };
    const Case cases[] = {
        {"missing parent: its own transform only", {{"A", "NOBODY"}}, 1},
        {"parent name finds the object itself", {{"A", "A"}}, 1},
        {"duplicate names: the first one named is itself", {{"A", "A"}, {"A", ""}}, 1},
        {"two objects naming each other", {{"A", "B"}, {"B", "A"}}, 11},
        {"a loop of three", {{"A", "B"}, {"B", "C"}, {"C", "A"}}, 111},
        {"a chain of three", {{"A", "B"}, {"B", "C"}, {"C", ""}}, 111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        float step = 1;
        for (const auto& [name, parent] : c.nameAndParent) {
            scene.objects.push_back(posed(name, parent, {step, 0, 0}, {}, {1, 1, 1}));
            step *= 10;
        }
        expectMatrixNear(transformOf(scene, 0, true, false), translation({c.expectedX, 0, 0}));
        expectMatrixNear(transformOf(scene, 0, true, true), translation({-c.expectedX, 0, 0}));
    }
}

TEST_F(ScenePass, InverseOfZeroScaleIsZeroOnThatAxis) {
    Scene scene;
    scene.objects = {posed("S", "", {0, 0, 0}, {}, {0, 2, 1})};
    const Matrix4 m = transformOf(scene, 0, false, true);
    for (float v : m.m) EXPECT_TRUE(std::isfinite(v));
    expectMatrixNear(m, scaling({0, 0.5f, 1}));
}

TEST_F(ScenePass, ObjectsWithoutKeyframerDataStayWhereTheFilePutsThem) {
    Object still = box("STILL");
    still.meshMatrix = translation({-5, 0, 0});
    still.meshMatrixInverse = translation({5, 0, 0});
    still.pivot = {1, 0, 0};
    Object moved = still;
    keys(moved.positionTrack, {{0, {0, 0, 0}}});
    Object turned = still;
    rotationKey(turned.rotationTrack, aboutAxis(90, {0, 0, 1}));
    Scene scene;
    scene.objects = {still, moved, turned};
    const Matrix4 mesh = multiply(still.meshMatrix, translation(still.pivot));
    expectMatrixNear(transformOf(scene, 0, true, false), Matrix4{});
    expectMatrixNear(transformOf(scene, 0, true, true), Matrix4{});
    // One track with keys is enough for the mesh matrix; the empty ones are at rest.
    expectMatrixNear(transformOf(scene, 1, true, false), mesh);
    expectMatrixNear(transformOf(scene, 2, true, false), multiply(quatToMatrix(aboutAxis(90, {0, 0, 1})), mesh));
}

TEST_F(ScenePass, LightTableInTheLocalSpaceOfEachCopy) {
    Family f;
    f.scene.lights.resize(2);
    f.scene.lights[0].position = {5, 0, 0};
    f.scene.lights[1].position = {0, -3, 7};
    const Vec3 offset{0, 0, 2};
    const Matrix4 placed = multiply(translation(offset), multiply(multiply(multiply(f.g, f.p), f.c), f.mesh));
    const LightTable t = computeLocalLightPositions(f.scene, 0, 0, offset);
    for (size_t i = 0; i < 2; ++i) expectVecNear(apply(placed, t[i]), f.scene.lights[i].position, 1e-3f);
    expectVecNear(t[2], {0, 0, 0});

    // Soft bodies are drawn in scene space: only the copy offset moves their lights.
    f.scene.objects[0].flex = true;
    const LightTable flex = computeLocalLightPositions(f.scene, 0, 0, offset);
    for (size_t i = 0; i < 2; ++i) expectVecNear(flex[i], f.scene.lights[i].position - offset);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace passtest
