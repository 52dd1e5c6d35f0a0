// The mesh generators: the documented counts, closed surfaces (every edge, matched by
// exact position as the player's edge lists match it, between exactly two faces
// with opposite directions), faces turned outward and texture coordinates as
// documented.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

#include "model_test_util.h"

namespace {

using Edge = std::array<float, 6>;

Edge edgeOf(const Vec3& a, const Vec3& b) { return {a.x, a.y, a.z, b.x, b.y, b.z}; }

Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec3& a, const Vec3& b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; }

// Where "outward" points from, for a face with this centroid.
enum class Outward { FromCentre, FromRing, AlongAxis };

struct Case {
    const char* line;
    int vertices, faces;
    int openEdges;  // directed edges with no face across them; 0: closed
    Outward outward;
    Vec3 centre;  // the generator's `at`
    Vec3 axis;    // its axis (the ring's normal for a torus, the grid's normal)
    double ringRadius;
};

const Case Cases[] = {
    {"box", 24, 12, 0, Outward::FromCentre, {}, {0, 0, 1}, 0},
    {"box size 1 2 3 at 5 0 -1", 24, 12, 0, Outward::FromCentre, {5, 0, -1}, {0, 0, 1}, 0},
    {"sphere", 2 * 16 + 7 * 17, 2 * 16 * 7, 0, Outward::FromCentre, {}, {0, 0, 1}, 0},
    {"sphere radius 3 segments 3 rings 2", 6 + 4, 6, 0, Outward::FromCentre, {}, {0, 0, 1}, 0},
    {"sphere radius 0.7 segments 10 rings 5 axis -y at 1 2 3", 20 + 4 * 11, 80, 0, Outward::FromCentre, {1, 2, 3}, {0, -1, 0}, 0},
    {"sphere segments 12 rings 6 scale 2 1 0.5", 24 + 5 * 13, 2 * 12 * 5, 0, Outward::FromCentre, {}, {0, 0, 1}, 0},
    {"cylinder", 4 * 16 + 4, 4 * 16, 0, Outward::FromCentre, {}, {0, 0, 1}, 0},
    {"cylinder radius 0.5 height 3 segments 5 axis x at 0 1 0", 24, 20, 0, Outward::FromCentre, {0, 1, 0}, {1, 0, 0}, 0},
    {"cylinder segments 7 caps no", 16, 14, 14, Outward::FromCentre, {}, {0, 0, 1}, 0},
    {"torus", 25 * 13, 2 * 24 * 12, 0, Outward::FromRing, {}, {0, 0, 1}, 1.0},
    {"torus radius 2 tube 0.5 segments 12 sides 3 axis -x at 0 0 4", 13 * 4, 72, 0, Outward::FromRing, {0, 0, 4}, {-1, 0, 0}, 2.0},
    {"torus segments 10 sides 6 scale 1 1 3 axis y", 11 * 7, 120, 0, Outward::FromRing, {}, {0, 1, 0}, 1.0},
    {"grid", 4, 2, 4, Outward::AlongAxis, {}, {0, 0, 1}, 0},
    {"grid size 4 2 segments 3 5 axis y", 24, 30, 16, Outward::AlongAxis, {}, {0, 1, 0}, 0},
    {"grid segments 2 2 axis -z at 0 0 1", 9, 8, 8, Outward::AlongAxis, {0, 0, 1}, {0, 0, -1}, 0},
};

}  // namespace

TEST(ModelGenerators, CountsClosednessWindingAndTextureRange) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.line);
        const ModelSource m = modeltest::parse(std::string("mesh M\n  ") + c.line + "\n");
        ASSERT_EQ(m.objects.size(), 1u);
        const SourceObject& o = m.objects[0];
        ASSERT_EQ(int(o.vertices.size()), c.vertices);
        ASSERT_EQ(int(o.faceFlags.size()), c.faces);
        ASSERT_EQ(o.texCoords.size(), 2 * o.vertices.size());
        EXPECT_TRUE(o.hasTexCoords);

        std::map<Edge, int> directed;
        for (int f = 0; f < c.faces; ++f) {
            const Vec3* p[3];
            for (int k = 0; k < 3; ++k) {
                ASSERT_LT(o.faces[size_t(3 * f + k)], o.vertices.size());
                p[k] = &o.vertices[o.faces[size_t(3 * f + k)]];
            }
            for (int k = 0; k < 3; ++k) ++directed[edgeOf(*p[k], *p[(k + 1) % 3])];
            const Vec3 n = cross(sub(*p[1], *p[0]), sub(*p[2], *p[0]));
            ASSERT_GT(dot(n, n), 0.0) << "degenerate face " << f;
            const Vec3 centroid{(p[0]->x + p[1]->x + p[2]->x) / 3, (p[0]->y + p[1]->y + p[2]->y) / 3,
                                (p[0]->z + p[1]->z + p[2]->z) / 3};
            Vec3 out = sub(centroid, c.centre);
            if (c.outward == Outward::AlongAxis) {
                out = c.axis;
            } else if (c.outward == Outward::FromRing) {
                // From the nearest point of the ring through the tube's middle.
                const double along = dot(out, c.axis);
                const Vec3 inPlane = sub(out, c.axis * float(along));
                const double len = std::sqrt(dot(inPlane, inPlane));
                out = sub(out, inPlane * float(c.ringRadius / len));
            }
            EXPECT_GT(dot(n, out), 0.0) << "face " << f << " turns inward";
        }
        int open = 0;
        for (const auto& [e, count] : directed) {
            EXPECT_EQ(count, 1) << "an edge used twice in the same direction";
            const auto back = directed.find({e[3], e[4], e[5], e[0], e[1], e[2]});
            if (back == directed.end()) ++open;
        }
        EXPECT_EQ(open, c.openEdges);
        for (float t : o.texCoords) {
            EXPECT_GE(t, 0.0f);
            EXPECT_LE(t, 1.0f);
        }
    }
}

TEST(ModelGenerators, TextureCoordinatesFollowTheDocumentedLayout) {
    // Sphere: u around the axis from +x counter-clockwise, v from the top pole (0) to the bottom one (1).
    const ModelSource s = modeltest::parse("mesh S\n  sphere radius 2 segments 8 rings 4\n");
    const SourceObject& sphere = s.objects[0];
    for (size_t i = 0; i < sphere.vertices.size(); ++i) {
        const Vec3& p = sphere.vertices[i];
        const float u = sphere.texCoords[2 * i], v = sphere.texCoords[2 * i + 1];
        EXPECT_NEAR(v, std::acos(std::clamp(p.z / 2.0, -1.0, 1.0)) / std::numbers::pi, 1e-6) << i;
        if (v > 0.0f && v < 1.0f) {
            double around = std::atan2(p.y, p.x) / (2 * std::numbers::pi);
            if (around < 0) around += 1;
            if (u == 1.0f && around < 0.5) around += 1;  // the seam's second copy
            EXPECT_NEAR(u, around, 1e-6) << i;
        }
    }
    // Grid: (0, 0) at the corner of smallest x and largest y, u along x, v down y.
    const ModelSource g = modeltest::parse("mesh G\n  grid size 4 2 segments 2 1 at 1 1 0\n");
    const SourceObject& grid = g.objects[0];
    for (size_t i = 0; i < grid.vertices.size(); ++i) {
        EXPECT_FLOAT_EQ(grid.texCoords[2 * i], (grid.vertices[i].x - 1 + 2) / 4) << i;
        EXPECT_FLOAT_EQ(grid.texCoords[2 * i + 1], (1 + 1 - grid.vertices[i].y) / 2) << i;
    }
    // Cylinder sides: v 0 on the top rim, 1 on the bottom one; the caps are planar.
    const ModelSource cy = modeltest::parse("mesh C\n  cylinder radius 1 height 4 segments 4\n");
    const SourceObject& cyl = cy.objects[0];
    // Quarter turns are exact: four segments make a square prism.
    for (const Vec3& p : cyl.vertices) {
        EXPECT_TRUE(p.x == 0 || p.x == 1 || p.x == -1) << p.x;
        EXPECT_TRUE(p.y == 0 || p.y == 1 || p.y == -1) << p.y;
    }
    for (size_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(cyl.texCoords[2 * i + 1], cyl.vertices[i].z > 0 ? 0.0f : 1.0f) << i;
    for (size_t i = 10; i < cyl.vertices.size(); ++i) {
        EXPECT_NEAR(cyl.texCoords[2 * i], 0.5 + 0.5 * cyl.vertices[i].x, 1e-6) << i;
        EXPECT_NEAR(cyl.texCoords[2 * i + 1], 0.5 - 0.5 * cyl.vertices[i].y * (cyl.vertices[i].z > 0 ? 1 : -1), 1e-6) << i;
    }
}

TEST(ModelGenerators, ScaleStretchesTheShapeAlongItsOwnAxesKeepingTheVertexLayout) {
    // Key shapes for morphing need the same vertices in the same order: a scaled shape
    // is the plain one stretched point by point, along the shape's own directions
    // (across, second, up) before it is turned onto its axis and moved.
    const struct {
        const char* plain;
        const char* scaled;
        Vec3 stretch;  // in the mesh's axes
    } Cases[] = {
        {"sphere segments 8 rings 5 at 1 0 0", "sphere segments 8 rings 5 scale 2 3 0.5 at 1 0 0", {2, 3, 0.5f}},
        {"cylinder segments 6 axis x", "cylinder segments 6 scale 2 3 0.5 axis x", {0.5f, 2, 3}},
        {"torus segments 8 sides 4 axis -y", "torus segments 8 sides 4 scale 2 3 0.5 axis -y", {3, 0.5f, 2}},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.scaled);
        const SourceObject a = modeltest::parse(std::string("mesh M\n  ") + c.plain + "\n").objects[0];
        const SourceObject b = modeltest::parse(std::string("mesh M\n  ") + c.scaled + "\n").objects[0];
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        EXPECT_EQ(a.faces, b.faces);
        EXPECT_EQ(a.texCoords, b.texCoords);
        const Vec3 at = std::string(c.plain).find("at 1") != std::string::npos ? Vec3{1, 0, 0} : Vec3{};
        for (size_t i = 0; i < a.vertices.size(); ++i) {
            EXPECT_NEAR(b.vertices[i].x - at.x, (a.vertices[i].x - at.x) * c.stretch.x, 1e-5) << i;
            EXPECT_NEAR(b.vertices[i].y - at.y, (a.vertices[i].y - at.y) * c.stretch.y, 1e-5) << i;
            EXPECT_NEAR(b.vertices[i].z - at.z, (a.vertices[i].z - at.z) * c.stretch.z, 1e-5) << i;
        }
    }
}

TEST(ModelGenerators, AddToTheMeshAfterItsOwnVerticesWithItsFaceFlags) {
    // Explicit faces may join generated vertices: indices count every vertex so far.
    const ModelSource m = modeltest::parse("mesh M\n  v 9 9 9\n  flags 0x13\n  box\n  f 0 1 2 4\n");
    const SourceObject& o = m.objects[0];
    ASSERT_EQ(o.vertices.size(), 25u);
    ASSERT_EQ(o.faceFlags.size(), 13u);
    EXPECT_EQ(o.faceFlags[0], 0x13);
    EXPECT_EQ(o.faceFlags[12], 4);
    EXPECT_EQ(o.faces[0], 1 + 2);  // the box's first face starts at its own third vertex
    EXPECT_EQ(o.texCoords[0], 0.0f);
    EXPECT_EQ(o.texCoords[1], 0.0f);
}
