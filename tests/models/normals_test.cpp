// The shared-position pass found through a hash against the quadratic reference:
// identical bits on closed, open, split-vertex and degenerate meshes, with signed
// zeros and NaN positions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "models/normals.h"

namespace {

struct TestMesh {
    std::vector<Vec3> vertices;
    std::vector<int32_t> faces;
};

// A sphere of rings x segments quads with shared vertices; the seam column and the
// poles repeat positions, as exporters write them.
TestMesh sphere(int rings, int segments) {
    TestMesh m;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const double theta = M_PI * r / rings, phi = 2 * M_PI * s / segments;
            m.vertices.push_back({float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)),
                                  float(std::cos(theta))});
        }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const int a = r * row + s, b = a + 1, c = a + row, d = c + 1;
            m.faces.insert(m.faces.end(), {a, c, b, b, c, d});
        }
    return m;
}

// An open grid of n x n quads in z = 0 with a bump; `split` gives every quad its own
// four vertices, so every inner position appears up to four times.
TestMesh grid(int n, bool split) {
    TestMesh m;
    auto at = [&](int i, int j) {
        return Vec3{float(i) - n / 2.0f, float(j) - n / 2.0f, float(std::sin(i * 0.7) * std::cos(j * 0.3))};
    };
    if (!split) {
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) m.vertices.push_back(at(i, j));
    }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int a, b, c, d;
            if (split) {
                a = int(m.vertices.size());
                m.vertices.insert(m.vertices.end(), {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
                b = a + 1, c = a + 2, d = a + 3;
            } else {
                a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
            }
            m.faces.insert(m.faces.end(), {a, b, c, b, d, c});
        }
    return m;
}

std::vector<Vec3> sums(const TestMesh& m) {
    std::vector<Vec3> faceNormals(m.faces.size() / 3), n(m.vertices.size());
    faceNormalPass(m.vertices, m.faces, faceNormals, n);
    return n;
}

void expectSameBits(const TestMesh& m) {
    std::vector<Vec3> fast = sums(m), slow = fast;
    sharedPositionNormals(m.vertices, fast);
    sharedPositionNormalsReference(m.vertices, slow);
    ASSERT_EQ(fast.size(), slow.size());
    for (size_t i = 0; i < fast.size(); ++i)
        ASSERT_EQ(std::memcmp(&fast[i], &slow[i], sizeof(Vec3)), 0)
            << "vertex " << i << ": " << fast[i].x << " " << fast[i].y << " " << fast[i].z << " vs " << slow[i].x
            << " " << slow[i].y << " " << slow[i].z;
}

}  // namespace

TEST(SharedPositionNormals, HashedPassMatchesTheReferenceBitForBit) {
    const float nan = std::nanf("");
    TestMesh signedZeros = grid(6, true);
    // Flip the sign of every zero coordinate on odd vertices: -0 and +0 must meet.
    for (size_t i = 1; i < signedZeros.vertices.size(); i += 2) {
        Vec3& v = signedZeros.vertices[i];
        for (float* c : {&v.x, &v.y, &v.z})
            if (*c == 0.0f) *c = -0.0f;
    }
    TestMesh withNaN = grid(5, true);
    for (size_t i = 0; i < withNaN.vertices.size(); i += 7) withNaN.vertices[i].y = nan;
    TestMesh degenerate;
    // Every vertex at one place, all faces of zero area, plus faces repeating corners.
    degenerate.vertices.assign(40, Vec3{1, 2, 3});
    for (int32_t i = 0; i + 2 < 40; ++i) degenerate.faces.insert(degenerate.faces.end(), {i, i + 1, i + 2});
    degenerate.faces.insert(degenerate.faces.end(), {5, 5, 5, 0, 0, 39});
    TestMesh mixed = sphere(4, 6);
    mixed.vertices.push_back({0, 0, -0.0f});
    mixed.vertices.push_back({nan, nan, nan});
    mixed.vertices.push_back({nan, nan, nan});
    mixed.vertices.push_back({0, 0, 0});
    const int32_t last = int32_t(mixed.vertices.size());
    mixed.faces.insert(mixed.faces.end(), {last - 4, last - 3, last - 2, last - 1, 0, 1});

    const struct {
        const char* what;
        TestMesh mesh;
    } cases[] = {
        {"closed sphere", sphere(12, 16)},
        {"open grid", grid(10, false)},
        {"split-vertex grid", grid(10, true)},
        {"signed zeros", signedZeros},
        {"NaN positions", withNaN},
        {"degenerate", degenerate},
        {"sphere with zeros and NaN", mixed},
        {"one vertex", TestMesh{{{0, 0, 0}}, {}}},
        {"no vertices", TestMesh{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameBits(c.mesh);
    }
}

TEST(SharedPositionNormals, SignedZerosMeetAndNaNMeetsNothing) {
    const float nan = std::nanf("");
    // Vertices 0 and 1 differ only in the sign of zero; 2 and 3 hold the same NaN bits.
    const std::vector<Vec3> v = {{0, 1, 0}, {-0.0f, 1, -0.0f}, {nan, 0, 0}, {nan, 0, 0}};
    std::vector<Vec3> n = {{0, 0, 2}, {2, 0, 0}, {0, 3, 0}, {0, 0, 3}};
    sharedPositionNormals(v, n);
    const float h = 1 / std::sqrt(2.0f);
    for (int i : {0, 1}) {
        EXPECT_NEAR(n[size_t(i)].x, h, 1e-6f);
        EXPECT_NEAR(n[size_t(i)].z, h, 1e-6f);
    }
    EXPECT_EQ(n[2].y, 1.0f);
    EXPECT_EQ(n[2].z, 0.0f);
    EXPECT_EQ(n[3].z, 1.0f);
    EXPECT_EQ(n[3].y, 0.0f);
}

TEST(SharedPositionNormals, ZeroSumsGetTheDiagonal) {
    // Opposite sums at one position cancel to exactly zero.
    const std::vector<Vec3> v = {{1, 1, 1}, {1, 1, 1}, {2, 2, 2}};
    std::vector<Vec3> n = {{0, 0, 1}, {0, 0, -1}, {0, 0, 0}};
    sharedPositionNormalsReference(v, n);
    for (const Vec3& x : n) {
        EXPECT_EQ(x.x, DiagonalNormal);
        EXPECT_EQ(x.z, DiagonalNormal);
    }
}
