// Meshes as the loader reads them: arrays as stored, normals, boxes and matrices,
// and the mends for counts, indices and axes that do not fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "chunk_builder.h"
#include "models/mesh_matrix.h"

using namespace fixture;

namespace {

const Vec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};

void expectVec3(const Vec3& got, const Vec3& want, float tol = 1e-6f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

bool isIdentity(const Matrix4& m) { return std::memcmp(m.m, Matrix4{}.m, sizeof m.m) == 0; }

bool allFinite(const Matrix4& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

// a b for column-major matrices.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += double(a.m[k * 4 + row]) * b.m[col * 4 + k];
            r.m[col * 4 + row] = float(s);
        }
    return r;
}

void expectNearIdentity(const Matrix4& m) {
    const Matrix4 id;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], id.m[i], 1e-6f) << "element " << i;
}

// A unit square in z = 0 made of two triangles, facing +z.
Bytes squareParts() {
    return cat({vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), faces({{0, 1, 2, 7}, {0, 2, 3, 3}})});
}

}  // namespace

TEST(Mesh, ArraysAreKeptAsStoredWithVNegated) {
    Scene s = loadAccepted(modelFile({mesh("Plane", {vertices({{0, 0, 0}, {2, 0, 0}, {0, 3, -1}}),
                                                     texCoords({{0.25f, 0.75f}, {1, 0}, {0.5f, -2}}),
                                                     faces({{0, 1, 2, 0x0107}})})}));
    ASSERT_EQ(s.objects.size(), 1u);
    const Object& o = s.objects[0];
    EXPECT_EQ(o.asset.name, "Plane");
    EXPECT_FALSE(o.asset.isDummy);
    EXPECT_TRUE(o.lastFrame.visible);
    ASSERT_EQ(o.asset.vertexCount, 3);
    ASSERT_EQ(o.asset.faceCount, 1);
    EXPECT_EQ(o.asset.texCoordCount, 3);
    expectVec3(o.asset.vertices[2], {0, 3, -1}, 0);
    EXPECT_EQ(o.asset.texCoords, (std::vector<float>{0.25f, -0.75f, 1, -0.0f, 0.5f, 2}));
    EXPECT_EQ(o.asset.faces, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(o.asset.faceFlags, (std::vector<uint16_t>{0x0107}));
    EXPECT_EQ(o.asset.parentId, -1);
    EXPECT_EQ(o.asset.positionTrack.count, 0);
    // No local axes: identity matrices, no pivot.
    EXPECT_TRUE(isIdentity(o.asset.meshMatrix));
    EXPECT_TRUE(isIdentity(o.asset.meshMatrixInverse));
    expectVec3(o.asset.pivot, {0, 0, 0}, 0);
}

TEST(Mesh, NormalsAndBox) {
    // Square in z = 0 (two faces up) plus a triangle standing in x = 5, and a fourth
    // face with three equal corners.
    Scene s = loadAccepted(modelFile({mesh(
        "M", {vertices({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, -2, 0}, {5, 0, 0}, {5, 0, 4}}),
              faces({{0, 1, 2, 0}, {0, 2, 3, 0}, {4, 5, 6, 0}, {3, 3, 3, 0}})})}));
    const Object& o = s.objects[0];
    expectVec3(o.asset.faceNormals[0], Z);
    expectVec3(o.asset.faceNormals[1], Z);
    expectVec3(o.asset.faceNormals[2], X);
    // Zero area: the diagonal, added to the corner's sum as it is.
    expectVec3(o.asset.faceNormals[3], {DiagonalNormal, DiagonalNormal, DiagonalNormal}, 1e-5f);
    expectVec3(o.asset.vertexNormals[0], Z);
    // Vertex 3: the square's (0, 0, 1) plus the diagonal once per corner of the
    // degenerate face, all three of which are vertex 3.
    const float d = 3 * DiagonalNormal;
    const float n = 1 / std::sqrt(d * d * 2 + (1 + d) * (1 + d));
    expectVec3(o.asset.vertexNormals[3], {d * n, d * n, (1 + d) * n}, 1e-5f);
    expectVec3(o.asset.vertexNormals[6], X);
    ASSERT_TRUE(o.asset.hasBounds);
    const Vec3 lo{0, -2, 0}, hi{5, 1, 4};
    const std::array<Vec3, 8> want = boxCorners(lo, hi);
    for (int i = 0; i < 8; ++i) expectVec3(o.asset.boundingCorners[size_t(i)], want[size_t(i)], 0);
    // The order the renderer reads: min corner first, x slowest of the first four.
    expectVec3(o.asset.boundingCorners[1], {0, -2, 4}, 0);
    expectVec3(o.asset.boundingCorners[2], {5, -2, 0}, 0);
}

TEST(Mesh, VerticesAtOnePositionShareTheirFaces) {
    // Three copies of the corner (1, 1, 1) of a box, each with one face of its own
    // (a seam): all three end with the sum of the three directions; vertices not at
    // that position keep their own face's normal.
    Scene s = loadAccepted(modelFile({mesh("Corner", {vertices({{1, 1, 1}, {0, 1, 1}, {1, 0, 1},     // top
                                                                 {1, 1, 1}, {1, 1, 0}, {1, 0, 1},     // side x
                                                                 {1, 1, 1}, {0, 1, 1}, {1, 1, 0}}),   // side y
                                                      faces({{0, 1, 2, 0}, {3, 5, 4, 0}, {6, 8, 7, 0}})})}));
    const Object& o = s.objects[0];
    expectVec3(o.asset.faceNormals[0], Z);
    expectVec3(o.asset.faceNormals[1], X);
    expectVec3(o.asset.faceNormals[2], Y);
    // Each face has area 0.5, so the sums weigh alike.
    const float d = 1 / std::sqrt(3.0f);
    for (int v : {0, 3, 6}) expectVec3(o.asset.vertexNormals[size_t(v)], {d, d, d});
    // (0, 1, 1) appears twice: on the top face and on side y.
    const float h = 1 / std::sqrt(2.0f);
    expectVec3(o.asset.vertexNormals[1], {0, h, h});
    expectVec3(o.asset.vertexNormals[7], {0, h, h});
}

TEST(Mesh, LocalAxesGiveTheMeshMatrixAndItsInverse) {
    // Scaled axes: rows divided by their squared lengths, the inverse scales back.
    Scene s = loadAccepted(modelFile({mesh("S", {squareParts(), localAxes({2, 0, 0}, {0, 4, 0}, {0, 0, 0.5f}, {1, 2, 3})})}));
    const Object& a = s.objects[0];
    expectVec3(a.asset.pivot, {-1, -2, -3}, 0);
    const float matrix[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    const float inverse[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(a.asset.meshMatrix.m[i], matrix[i]) << i;
        EXPECT_EQ(a.asset.meshMatrixInverse.m[i], inverse[i]) << i;
    }

    // A rotation (x to y, y to -x) with a translation: the inverse undoes it exactly.
    Matrix4 rot = rowScaledInverse(axesMatrix({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(rot.m[4], 1.0f);  // row 0 is the X axis
    EXPECT_EQ(rot.m[1], -1.0f);
    Matrix4 inv;
    ASSERT_TRUE(applyPivot(rot, inv, {3, -4, 5}));
    EXPECT_EQ(rot.m[12], -3.0f);
    expectNearIdentity(multiply(rot, inv));
    expectNearIdentity(multiply(inv, rot));
}

TEST(Mesh, AxesWithoutLengthLeaveZeroRowsNotNaN) {
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        Vec3 x, y, z;
        int zeroRow;
    } cases[] = {
        {"zero X axis", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0},
        {"zero Z axis", {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 2},
        {"NaN in Y", {1, 0, 0}, {nan, 1, 0}, {0, 0, 1}, 1},
        {"infinite Y", {1, 0, 0}, {0, inf, 0}, {0, 0, 1}, 1},
        {"Y too short to invert", {1, 0, 0}, {0, 1e-40f, 0}, {0, 0, 1}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s = loadAccepted(modelFile({mesh("A", {squareParts(), localAxes(c.x, c.y, c.z, {1, 1, 1})})}));
        const Object& o = s.objects[0];
        EXPECT_TRUE(allFinite(o.asset.meshMatrix));
        EXPECT_TRUE(allFinite(o.asset.meshMatrixInverse));
        for (int col = 0; col < 3; ++col) {
            EXPECT_EQ(o.asset.meshMatrix.m[col * 4 + c.zeroRow], 0.0f);
            EXPECT_EQ(o.asset.meshMatrixInverse.m[col * 4 + c.zeroRow], 0.0f);
        }
        // The other rows are unharmed: the diagonal of a unit axis stays 1.
        const int other = (c.zeroRow + 1) % 3;
        EXPECT_EQ(o.asset.meshMatrix.m[other * 5], 1.0f);
    }
}

TEST(Mesh, CountsLargerThanTheDataKeepTheWholeElements) {
    // Each list last in the file, claiming more than is there and ending inside an
    // element: the whole elements are kept, the broken one is not. (Lists followed by
    // other chunks: hostile_files_test.cpp.)
    const Bytes three = vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const struct {
        const char* what;
        Bytes parts;
        int32_t vertices, faces, texCoords;
    } cases[] = {
        {"vertices", chunk(chunk3ds::Vertices, {u16(5), floats({0, 0, 0, 2, 2, 2, 9})}), 2, 0, 0},
        {"faces", cat({three, chunk(chunk3ds::Faces, {u16(4), u16(0), u16(1), u16(2), u16(0), u16(1)})}), 3, 1, 0},
        {"texture coordinates", cat({three, chunk(chunk3ds::TexCoords, {u16(9), floats({0.5f, 0.5f, 1, 1, 7})})}), 3,
         0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene t = loadAccepted(modelFile({mesh("Cut", {c.parts})}));
        const Object& o = t.objects[0];
        EXPECT_EQ(o.asset.vertexCount, c.vertices);
        EXPECT_EQ(o.asset.vertices.size(), size_t(c.vertices));
        EXPECT_EQ(o.asset.vertexNormals.size(), size_t(c.vertices));
        EXPECT_EQ(o.asset.faceCount, c.faces);
        EXPECT_EQ(o.asset.faceFlags.size(), size_t(c.faces));
        EXPECT_EQ(o.asset.texCoordCount, c.texCoords);
    }
}

TEST(Mesh, FacesBeyondTheVerticesAreDroppedWithTheirFlags) {
    Scene s = loadAccepted(modelFile({mesh("F", {vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                                 faces({{0, 1, 3, 1}, {0, 1, 2, 2}, {65535, 0, 1, 3}, {2, 1, 0, 4}})})}));
    const Object& o = s.objects[0];
    EXPECT_EQ(o.asset.faceCount, 2);
    EXPECT_EQ(o.asset.faces, (std::vector<int32_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(o.asset.faceFlags, (std::vector<uint16_t>{2, 4}));
    ASSERT_EQ(o.asset.faceNormals.size(), 2u);
    expectVec3(o.asset.faceNormals[0], Z);
    expectVec3(o.asset.faceNormals[1], {0, 0, -1});

    // Faces with no vertex list at all are all dropped.
    Scene t = loadAccepted(modelFile({mesh("NoVertices", {faces({{0, 0, 0, 1}})})}));
    EXPECT_EQ(t.objects[0].asset.faceCount, 0);
    EXPECT_TRUE(t.objects[0].asset.faceFlags.empty());
}

TEST(Mesh, TextureCoordinatesWithoutTheirVerticesAreIgnored) {
    Scene s = loadAccepted(modelFile({mesh("T", {vertices({{0, 0, 0}, {1, 0, 0}}),
                                                 texCoords({{0.1f, 0.2f}, {0.3f, 0.4f}, {9, 9}, {9, 9}})})}));
    EXPECT_EQ(s.objects[0].asset.texCoordCount, 2);
    EXPECT_EQ(s.objects[0].asset.texCoords, (std::vector<float>{0.1f, -0.2f, 0.3f, -0.4f}));
    // Fewer coordinates than vertices: the rest stay (0, 0).
    Scene t = loadAccepted(modelFile({mesh("T", {vertices({{0, 0, 0}, {1, 0, 0}}), texCoords({{0.5f, 0.5f}})})}));
    EXPECT_EQ(t.objects[0].asset.texCoordCount, 1);
    EXPECT_EQ(t.objects[0].asset.texCoords, (std::vector<float>{0.5f, -0.5f, 0, 0}));
    // Before the vertex list there is nothing to belong to.
    Scene u = loadAccepted(modelFile({mesh("T", {texCoords({{0.5f, 0.5f}}), vertices({{0, 0, 0}, {1, 0, 0}})})}));
    EXPECT_EQ(u.objects[0].asset.texCoordCount, 0);
    EXPECT_EQ(u.objects[0].asset.texCoords, (std::vector<float>(4, 0.0f)));
}

TEST(Mesh, MeshesWithMissingPartsAreWhole) {
    const struct {
        const char* what;
        Bytes parts;
        int32_t vertices, faces;
    } cases[] = {
        {"nothing", {}, 0, 0},
        {"vertices only", vertices({{1, 2, 3}, {4, 5, 6}}), 2, 0},
        {"one vertex", cat({vertices({{1, 2, 3}}), faces({{0, 0, 0, 0}})}), 1, 1},
        {"empty vertex list", cat({vertices({}), faces({})}), 0, 0},
        {"lists cut to their headers at the end", cat({chunk(chunk3ds::LocalAxes), chunk(chunk3ds::Faces),
                                                       chunk(chunk3ds::Vertices)}), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s = loadAccepted(modelFile({mesh("P", {c.parts})}));
        ASSERT_EQ(s.objects.size(), 1u);
        const Object& o = s.objects[0];
        EXPECT_EQ(o.asset.vertexCount, c.vertices);
        EXPECT_EQ(o.asset.faceCount, c.faces);
        EXPECT_EQ(o.asset.vertices.size(), size_t(c.vertices));
        EXPECT_EQ(o.asset.vertexNormals.size(), size_t(c.vertices));
        EXPECT_EQ(o.asset.texCoords.size(), size_t(2 * c.vertices));
        EXPECT_EQ(o.asset.faceNormals.size(), size_t(c.faces));
        EXPECT_EQ(o.asset.hasBounds, c.vertices > 0);
        EXPECT_TRUE(isIdentity(o.asset.meshMatrix));
        // A vertex without faces gets the diagonal, not a NaN or a zero normal.
        for (const Vec3& n : o.asset.vertexNormals) expectVec3(n, {DiagonalNormal, DiagonalNormal, DiagonalNormal}, 1e-5f);
    }
}

TEST(Mesh, BoxOfVerticesFarFromTheOrigin) {
    Scene s = loadAccepted(modelFile({mesh("Far", {vertices({{2e7f, -3e7f, 5}, {3e7f, -2e7f, 6}})})}));
    const Object& o = s.objects[0];
    expectVec3(o.asset.boundingCorners[0], {2e7f, -3e7f, 5}, 0);
    expectVec3(o.asset.boundingCorners[7], {3e7f, -2e7f, 6}, 0);
}

TEST(Mesh, MoreFacesThanEdgeListsTake) {
    std::vector<Face> many(65535, Face{0, 1, 2, 0});
    Scene s = loadAccepted(modelFile({mesh("Many", {vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces(many)})}));
    EXPECT_EQ(s.objects[0].asset.faceCount, 65535);
    expectVec3(s.objects[0].asset.vertexNormals[0], Z);
}
