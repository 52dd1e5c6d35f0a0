// Soft-body meshes: face and vertex counts per subdivision, the rounded mesh's
// shape (closed, outward, curves meeting exactly), the fixed edge corners, and the
// meshes a soft body refuses.
#include <gtest/gtest.h>

#include <set>

#include "mesh_fixtures.h"
#include "render/edge_list.h"
#include "render/flex_mesh.h"

namespace {

constexpr float Radius = 0.1f;

FlexStatus makeFlex(Object& o, int32_t subdivisions) {
    EXPECT_EQ(buildEdgeList(o), EdgeListStatus::Built);
    return prepareFlex(o, FlexSettings{1.0f, 0.5f, 3.0f, 2.0f, 0.1f, Radius, 0.8f, subdivisions, {0, -1, 0}});
}

Vec3 centreOf(const std::vector<Vec3>& p) {
    Vec3 c{};
    for (const Vec3& v : p) c = c + v;
    return c * (1.0f / float(p.size()));
}

// The rounded mesh is a closed surface facing outwards from the control mesh's centre.
void expectClosedAndOutward(Object& o) {
    for (int32_t i : o.asset.faces) ASSERT_TRUE(i >= 0 && i < o.asset.vertexCount);
    Object copy = o;
    ASSERT_EQ(buildEdgeList(copy), EdgeListStatus::Built);
    for (const EdgeEntry& e : copy.derived.edges) EXPECT_LT(e.other, OpenEdgeMark) << "face " << e.face;
    const Vec3 centre = centreOf(o.derived.flexBody.live.points);
    for (int32_t f = 0; f < o.asset.faceCount; ++f) {
        const int32_t* c = &o.asset.faces[size_t(f) * 3];
        Vec3 mid = (o.asset.vertices[size_t(c[0])] + o.asset.vertices[size_t(c[1])] + o.asset.vertices[size_t(c[2])]) * (1.0f / 3.0f);
        EXPECT_GT(vec3Dot(o.asset.faceNormals[size_t(f)], mid - centre), 0.0f) << "face " << f;
    }
}

}  // namespace

TEST(FlexMesh, SubdivisionsGiveOddCurvesAndTheirFaceCounts) {
    const struct {
        int32_t subdivisions, points, facesPerControlFace;
    } cases[] = {{3, 3, 4}, {4, 5, 10}, {5, 5, 10}, {7, 7, 16},
                 // Below three a curve has no middle; far above, the mesh has no use for more.
                 {2, 3, 4}, {0, 3, 4}, {-7, 3, 4}, {1000, MaxFlexSubdivisions, 3 * MaxFlexSubdivisions - 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subdivisions);
        Object o = mesh::tetrahedron();
        ASSERT_EQ(makeFlex(o, c.subdivisions), FlexStatus::Ready);
        EXPECT_EQ(o.derived.flexBody.subdivisions, c.points);
        EXPECT_EQ(o.asset.vertexCount, c.points * 6);
        EXPECT_EQ(o.asset.faceCount, c.facesPerControlFace * 4);
        EXPECT_EQ(o.asset.vertices.size(), size_t(o.asset.vertexCount));
        EXPECT_EQ(o.asset.faces.size(), size_t(o.asset.faceCount) * 3);
        EXPECT_EQ(o.asset.faceFlags.size(), size_t(o.asset.faceCount));
        EXPECT_EQ(o.asset.texCoords.size(), size_t(o.asset.vertexCount) * 2);
        expectClosedAndOutward(o);
    }
}

TEST(FlexMesh, ControlMeshAndParametersAreKept) {
    Object o = mesh::splitCube();
    const Object before = o;
    ASSERT_EQ(makeFlex(o, 5), FlexStatus::Ready);
    const FlexBody& b = o.derived.flexBody;
    EXPECT_EQ(b.controlPointCount, 36);
    EXPECT_EQ(b.controlFaceCount, 12);
    EXPECT_EQ(b.controlEdgeCount, 18);
    ASSERT_EQ(b.live.points.size(), before.asset.vertices.size());
    for (size_t i = 0; i < before.asset.vertices.size(); ++i) EXPECT_TRUE(vec3Equal(b.live.points[i], before.asset.vertices[i]));
    EXPECT_EQ(b.controlFaces, before.asset.faces);
    EXPECT_EQ(b.live.state, std::vector<float>(36 * 6, 0.0f));
    for (const FlexState& s : b.stages) {
        EXPECT_EQ(s.state.size(), 36u * 6);
        EXPECT_EQ(s.points.size(), 36u);
    }
    EXPECT_FLOAT_EQ(b.bounce, 0.3333f * 3.0f);
    EXPECT_FLOAT_EQ(b.mass, 2.0f);
    EXPECT_FLOAT_EQ(b.inverseMass, 0.5f);
    EXPECT_FLOAT_EQ(b.radiusSquared, Radius * Radius);
    EXPECT_FALSE(o.effects.flex.boxCollider);
    EXPECT_TRUE(o.derived.edges.empty());  // the edge list moved to the control mesh
    // Every cube edge is one unit long, diagonals sqrt 2.
    for (float length : b.restLength) EXPECT_TRUE(std::abs(length - 1.0f) < 1e-6f || std::abs(length - 1.4142135f) < 1e-6f);
    // Split corners share one smooth unit normal, pointing out of the cube.
    for (size_t i = 0; i < b.controlNormals.size(); ++i) {
        const Vec3& n = b.controlNormals[i];
        EXPECT_NEAR(vec3Length(n), 1.0f, 1e-6f);
        EXPECT_GT(vec3Dot(n, b.live.points[i] - Vec3{0.5f, 0.5f, 0.5f}), 0.0f);
        for (size_t j = 0; j < b.controlNormals.size(); ++j)
            EXPECT_TRUE(!vec3Equal(b.live.points[i], b.live.points[j]) || vec3Equal(n, b.controlNormals[j]));
    }
    // A body with mass 0 never moves.
    Object still = mesh::tetrahedron();
    buildEdgeList(still);
    ASSERT_EQ(prepareFlex(still, FlexSettings{1, 0, 0, 0, 0, Radius, 1, 3, {}}), FlexStatus::Ready);
    EXPECT_EQ(still.derived.flexBody.inverseMass, 0.0f);
}

// Curve e starts at its first corner pushed out by the radius and ends at its second;
// the texture coordinates run between the corners'.
TEST(FlexMesh, CurvesRunBetweenTheirCornersAndMeetExactly) {
    Object o = mesh::splitCube();
    ASSERT_EQ(makeFlex(o, 5), FlexStatus::Ready);
    const FlexBody& b = o.derived.flexBody;
    const int32_t n = b.subdivisions;
    std::vector<float> controlUv;
    for (const Vec3& p : b.live.points) controlUv.insert(controlUv.end(), {p.x, p.y});
    for (int32_t e = 0; e < b.controlEdgeCount; ++e) {
        int32_t i1 = b.edgeCorners[2 * size_t(e)], i2 = b.edgeCorners[2 * size_t(e) + 1];
        EXPECT_TRUE(vec3Equal(o.asset.vertices[size_t(e * n)], b.live.points[size_t(i1)] + b.controlNormals[size_t(i1)] * Radius));
        EXPECT_TRUE(vec3Equal(o.asset.vertices[size_t(e * n + n - 1)],
                              b.live.points[size_t(i2)] + b.controlNormals[size_t(i2)] * Radius));
        EXPECT_FLOAT_EQ(o.asset.texCoords[size_t(e * n) * 2], controlUv[size_t(i1) * 2]);
        EXPECT_FLOAT_EQ(o.asset.texCoords[size_t(e * n + n - 1) * 2 + 1], controlUv[size_t(i2) * 2 + 1]);
        // The middle point is the middle key: 0.3 of the way from the corners to their pushed-out ends.
        const Vec3 mid = (b.live.points[size_t(i1)] + b.live.points[size_t(i2)]) * 0.35f +
                         (o.asset.vertices[size_t(e * n)] + o.asset.vertices[size_t(e * n + n - 1)]) * 0.15f;
        EXPECT_NEAR(vec3Length(o.asset.vertices[size_t(e * n + n / 2)] - mid), 0.0f, 1e-6f);
    }
    // Curve ends gather at the cube's eight corners and nowhere else.
    std::set<std::tuple<float, float, float>> ends;
    for (int32_t e = 0; e < b.controlEdgeCount; ++e)
        for (int32_t j : {0, n - 1}) {
            const Vec3& v = o.asset.vertices[size_t(e * n + j)];
            ends.insert({v.x, v.y, v.z});
        }
    EXPECT_EQ(ends.size(), 8u);
}

// The points drift apart in the simulation: split corners part, but every curve keeps
// the corners found at set-up, and the rebuild writes into the same arrays.
TEST(FlexMesh, RebuildKeepsEdgeCornersAndArrays) {
    Object o = mesh::splitCube();
    ASSERT_EQ(makeFlex(o, 5), FlexStatus::Ready);
    FlexBody& b = o.derived.flexBody;
    const std::vector<int32_t> corners = b.edgeCorners;
    const Vec3* vertices = o.asset.vertices.data();
    const int32_t* faces = o.asset.faces.data();
    for (size_t i = 0; i < b.live.points.size(); ++i) b.live.points[i] = b.live.points[i] * (1.0f + 0.01f * float(i));
    computeControlNormals(o);
    rebuildFlexMesh(o);
    flexBoundingBox(o);
    EXPECT_EQ(b.edgeCorners, corners);
    EXPECT_EQ(o.asset.vertices.data(), vertices);
    EXPECT_EQ(o.asset.faces.data(), faces);
    const int32_t n = b.subdivisions;
    for (int32_t e = 0; e < b.controlEdgeCount; ++e) {
        int32_t i1 = corners[2 * size_t(e)];
        EXPECT_TRUE(vec3Equal(o.asset.vertices[size_t(e * n)], b.live.points[size_t(i1)] + b.controlNormals[size_t(i1)] * Radius));
    }
    for (int32_t i : o.asset.faces) ASSERT_TRUE(i >= 0 && i < o.asset.vertexCount);
    // The box holds every point and the radius around it.
    Vec3 lo = o.asset.boundingCorners[0], hi = o.asset.boundingCorners[7];
    for (const Vec3& p : b.live.points) {
        EXPECT_LE(lo.x, p.x - Radius + 1e-6f);
        EXPECT_GE(hi.y, p.y + Radius - 1e-6f);
    }
    EXPECT_FLOAT_EQ(lo.x, -Radius);
}

TEST(FlexMesh, RoundedNormalsSumTheFaceNormals) {
    Object o = mesh::tetrahedron();
    ASSERT_EQ(makeFlex(o, 3), FlexStatus::Ready);
    std::vector<Vec3> sums(o.asset.vertices.size());
    for (int32_t f = 0; f < o.asset.faceCount; ++f)
        for (int k = 0; k < 3; ++k) {
            size_t v = size_t(o.asset.faces[size_t(f) * 3 + size_t(k)]);
            sums[v] = sums[v] + o.asset.faceNormals[size_t(f)];
        }
    for (size_t v = 0; v < sums.size(); ++v) EXPECT_TRUE(vec3Equal(sums[v], o.asset.vertexNormals[v])) << v;
}

TEST(FlexMesh, MeshesThatCannotBeSoftBodiesAreLeftAlone) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two tetrahedra sharing an edge: four faces on one edge.
    std::vector<Vec3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, -1}};
    std::vector<int32_t> twin = {0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 3, 0, 1, 4, 0, 1, 5, 0, 4, 5, 1, 4, 5};
    Object flat = mesh::square();
    Object empty;
    Object dummy = mesh::tetrahedron();
    dummy.asset.isDummy = true;
    // A NaN position meets no other corner: the split cube opens there.
    Object nanCube = mesh::splitCube();
    nanCube.asset.vertices[0] = {nan, 0, 0};
    const struct {
        const char* name;
        Object object;
        FlexStatus expected;
    } cases[] = {
        {"open square", flat, FlexStatus::OpenMesh},
        {"twin tetrahedra", mesh::make(p, twin), FlexStatus::NotManifold},
        {"no faces", empty, FlexStatus::NoEdgeList},
        {"dummy", dummy, FlexStatus::Dummy},
        {"NaN corner", nanCube, FlexStatus::OpenMesh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Object o = c.object;
        buildEdgeList(o);
        const Object before = o;
        EXPECT_EQ(prepareFlex(o, FlexSettings{1, 1, 1, 1, 1, Radius, 1, 5, {}}), c.expected);
        EXPECT_EQ(o.asset.vertices.size(), before.asset.vertices.size());
        EXPECT_EQ(o.asset.faces, before.asset.faces);
        EXPECT_EQ(o.derived.flexBody.controlEdgeCount, 0);
        EXPECT_FALSE(std::string(flexStatusText(c.expected)).empty());
    }
}
