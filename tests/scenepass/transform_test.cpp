// Object transforms: the hierarchy against matrices computed here, broken
// hierarchies, scales of zero, objects without keyframer data, and the light table.
#include "pass_fixture.h"
#include "render/object_transform.h"

namespace passtest {
namespace {

Quaternion aboutAxis(float degrees, Vec3 axis) {
    const float h = degrees * Pi32 / 360.0f;
    return {std::cos(h), axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h)};
}

Object posed(const std::string& name, const std::string& parent, Vec3 pos, Quaternion q, Vec3 scale) {
    Object o = box(name);
    o.asset.parentName = parent;
    keys(o.asset.positionTrack, {{0, pos}});
    rotationKey(o.asset.rotationTrack, q);
    keys(o.asset.scaleTrack, {{0, scale}});
    return o;
}

Matrix4 own(Vec3 pos, Quaternion q, Vec3 scale) {
    return multiply(multiply(translation(pos), quatToMatrix(q)), scaling(scale));
}

// The pass places every object once per frame in its view; a view of another frame
// (fur shells looking back) walks the chain instead. Both must agree.
FrameView viewOf(const Scene& scene, bool placed) {
    FrameView view;
    if (placed) view.objects = placeObjects(scene, 0);
    else view.frame = -1;
    return view;
}

Matrix4 transformOf(const Scene& scene, int32_t i, bool withMesh, bool placed = true) {
    Matrix4 m;
    multiplyObjectTransform(m, scene, viewOf(scene, placed), i, 0, withMesh);
    return m;
}

// The inverse transform (mesh matrix included) is only used to carry lights into an
// object's space: read it back from where it puts lights at the origin and one unit
// along each axis, which pins down an affine matrix.
Matrix4 inverseOf(const Scene& scene, int32_t i, bool placed = true) {
    FrameView view = viewOf(scene, placed);
    view.lightCount = 4;
    const Vec3 points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (size_t k = 0; k < 4; ++k) view.lights[k].position = points[k];
    const LightTable t = localLightPositions(scene, view, i, 0, {});
    Matrix4 m;
    for (size_t c = 0; c < 3; ++c) {
        const Vec3 axis = t[c + 1] - t[0];
        m.m[c * 4 + 0] = axis.x, m.m[c * 4 + 1] = axis.y, m.m[c * 4 + 2] = axis.z;
    }
    m.m[12] = t[0].x, m.m[13] = t[0].y, m.m[14] = t[0].z;
    return m;
}

// Grandparent, parent and child, each turned, moved and scaled; the child has a mesh matrix.
struct Family {
    Scene scene;
    Matrix4 g, p, c, mesh;
    Family() {
        const Quaternion qg = aboutAxis(90, {0, 0, 1}), qp = aboutAxis(30, {1, 0, 0}), qc = aboutAxis(-45, {0, 1, 0});
        Object child = posed("CHILD", "PARENT", {4, 0, 0}, qc, {1, 1, 0.5f});
        child.asset.meshMatrix = multiply(translation({0.5f, 0, 0}), scaling({2, 1, 1}));
        child.asset.meshMatrixInverse = multiply(scaling({0.5f, 1, 1}), translation({-0.5f, 0, 0}));
        child.asset.pivot = {1, 1, 1};
        Object grand = posed("GRAND", "", {1, 2, 3}, qg, {2, 2, 2});
        grand.asset.meshMatrix = translation({100, 0, 0});  // parents never use theirs
        grand.asset.meshMatrixInverse = translation({-100, 0, 0});
        scene.objects = {child, posed("PARENT", "GRAND", {0, 5, 0}, qp, {1, 3, 1}), grand};
        g = own({1, 2, 3}, qg, {2, 2, 2});
        p = own({0, 5, 0}, qp, {1, 3, 1});
        c = own({4, 0, 0}, qc, {1, 1, 0.5f});
        mesh = multiply(child.asset.meshMatrix, translation(child.asset.pivot));
    }
};

TEST_F(ScenePass, ThreeLevelHierarchy) {
    Family f;
    const Matrix4 chain = multiply(multiply(f.g, f.p), f.c);
    for (const bool placed : {true, false}) {
        SCOPED_TRACE(placed ? "placed by the view" : "walked");
        expectMatrixNear(transformOf(f.scene, 0, true, placed), multiply(chain, f.mesh));
        expectMatrixNear(transformOf(f.scene, 0, false, placed), chain);
        expectMatrixNear(transformOf(f.scene, 1, true, placed), multiply(f.g, f.p));
        // The inverse undoes the forward transform, mesh matrix included.
        const Matrix4 inverse = inverseOf(f.scene, 0, placed);
        expectMatrixNear(multiply(inverse, multiply(chain, f.mesh)), Matrix4{});
    }
}

TEST_F(ScenePass, HierarchyResolvedParentsFirst) {
    // Children listed before their parents, a loop of two hanging under nothing, and a
    // deep chain: every object is placed once, after its parent; the loop is cut once.
    Scene scene;
    scene.objects = {posed("C", "B", {}, {}, {1, 1, 1}), posed("B", "A", {}, {}, {1, 1, 1}),
                     posed("A", "", {}, {}, {1, 1, 1}), posed("X", "Y", {}, {}, {1, 1, 1}),
                     posed("Y", "X", {}, {}, {1, 1, 1})};
    const SceneHierarchy h = resolveHierarchy(scene.objects);
    EXPECT_EQ(h.parent, (std::vector<int32_t>{1, 2, -1, 4, -1}));
    EXPECT_EQ(h.loopsCut, (std::vector<int32_t>{4}));
    ASSERT_EQ(h.order.size(), scene.objects.size());
    std::vector<int32_t> rank(scene.objects.size(), -1);
    for (size_t k = 0; k < h.order.size(); ++k) rank[size_t(h.order[k])] = int32_t(k);
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        ASSERT_GE(rank[i], 0) << i;
        if (h.parent[i] >= 0) EXPECT_LT(rank[size_t(h.parent[i])], rank[i]) << i;
    }

    // A chain 2,000 deep, each link one step along x, listed leaf first.
    Scene deep;
    const int32_t n = 2000;
    for (int32_t i = 0; i < n; ++i)
        deep.objects.push_back(posed("N" + std::to_string(i), i + 1 < n ? "N" + std::to_string(i + 1) : "",
                                     {1, 0, 0}, {}, {1, 1, 1}));
    deep.hierarchy = resolveHierarchy(deep.objects);
    const FrameView view = viewOf(deep, true);
    for (const int32_t i : {0, n / 2, n - 1}) {
        Matrix4 m;
        multiplyObjectTransform(m, deep, view, i, 0, false);
        EXPECT_FLOAT_EQ(m.m[12], float(n - i)) << i;
    }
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
        for (const bool placed : {true, false}) {
            expectMatrixNear(transformOf(scene, 0, true, placed), translation({c.expectedX, 0, 0}));
            expectMatrixNear(inverseOf(scene, 0, placed), translation({-c.expectedX, 0, 0}));
        }
    }
}

TEST_F(ScenePass, InverseOfZeroScaleIsZeroOnThatAxis) {
    Scene scene;
    scene.objects = {posed("S", "", {0, 0, 0}, {}, {0, 2, 1})};
    // No mesh matrix or pivot here, so the inverse is the tracks' alone.
    const Matrix4 m = inverseOf(scene, 0);
    for (float v : m.m) EXPECT_TRUE(std::isfinite(v));
    expectMatrixNear(m, scaling({0, 0.5f, 1}));
}

TEST_F(ScenePass, ObjectsWithoutKeyframerDataStayWhereTheFilePutsThem) {
    Object still = box("STILL");
    still.asset.meshMatrix = translation({-5, 0, 0});
    still.asset.meshMatrixInverse = translation({5, 0, 0});
    still.asset.pivot = {1, 0, 0};
    Object moved = still;
    keys(moved.asset.positionTrack, {{0, {0, 0, 0}}});
    Object turned = still;
    rotationKey(turned.asset.rotationTrack, aboutAxis(90, {0, 0, 1}));
    Scene scene;
    scene.objects = {still, moved, turned};
    const Matrix4 mesh = multiply(still.asset.meshMatrix, translation(still.asset.pivot));
    expectMatrixNear(transformOf(scene, 0, true), Matrix4{});
    expectMatrixNear(inverseOf(scene, 0), Matrix4{});
    // One track with keys is enough for the mesh matrix; the empty ones are at rest.
    expectMatrixNear(transformOf(scene, 1, true), mesh);
    expectMatrixNear(transformOf(scene, 2, true), multiply(quatToMatrix(aboutAxis(90, {0, 0, 1})), mesh));
}

TEST_F(ScenePass, LightTableInTheLocalSpaceOfEachCopy) {
    Family f;
    f.scene.lights.resize(2);
    f.scene.lights[0].position = {5, 0, 0};
    f.scene.lights[1].position = {0, -3, 7};
    const Vec3 offset{0, 0, 2};
    const Matrix4 placed = multiply(translation(offset), multiply(multiply(multiply(f.g, f.p), f.c), f.mesh));
    const FrameView view = frameViewFromGl(f.scene, 0, 0);
    const LightTable t = localLightPositions(f.scene, view, 0, 0, offset);
    for (size_t i = 0; i < 2; ++i) expectVecNear(apply(placed, t[i]), f.scene.lights[i].position, 1e-3f);
    expectVecNear(t[2], {0, 0, 0});

    // Soft bodies are drawn in scene space: only the copy offset moves their lights.
    f.scene.objects[0].effects.flex.on = true;
    const LightTable flex = localLightPositions(f.scene, view, 0, 0, offset);
    for (size_t i = 0; i < 2; ++i) expectVecNear(flex[i], f.scene.lights[i].position - offset);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
}  // namespace passtest
