// Box, sphere, cylinder, torus and grid meshes. Points that meet at a seam or a pole
// are computed from the same inputs, so their positions are bit-identical: the
// player's normal smoothing and edge lists match corners by exact position.
#include "tools/model/model_generators.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// Writes one generator's vertices and faces into a mesh, mapping the generator's
// own coordinates (p1, p2 across the axis, w along it) onto the mesh's axes.
struct Emitter {
    const Generator& g;
    SourceObject& mesh;
    uint16_t faceFlags;
    size_t base;  // index of the first vertex of this generator

    void vertex(double p1, double p2, double w, double u, double v) {
        p1 *= g.scale.x;
        p2 *= g.scale.y;
        w *= g.scale.z;
        // Flipping turns half a turn about p2, which keeps the winding outward.
        if (g.flipAxis) {
            p1 = -p1;
            w = -w;
        }
        // Cyclic permutations only: they keep the handedness.
        double x, y, z;
        if (g.axis == 0) {
            x = w, y = p1, z = p2;
        } else if (g.axis == 1) {
            x = p2, y = w, z = p1;
        } else {
            x = p1, y = p2, z = w;
        }
        mesh.vertices.push_back({float(x + g.at.x), float(y + g.at.y), float(z + g.at.z)});
        mesh.texCoords.push_back(float(u));
        mesh.texCoords.push_back(float(v));
    }

    void face(size_t a, size_t b, size_t c) {
        mesh.faces.push_back(uint16_t(base + a));
        mesh.faces.push_back(uint16_t(base + b));
        mesh.faces.push_back(uint16_t(base + c));
        mesh.faceFlags.push_back(faceFlags);
        mesh.faceLines.push_back(0);
    }

    // A quad with corners a (top left), b (bottom left), c (bottom right), d (top
    // right) as seen from outside.
    void quad(size_t a, size_t b, size_t c, size_t d) {
        face(b, c, d);
        face(b, d, a);
    }
};

// Cosine and sine of step j of n around a circle. j = n gives exactly the point of
// j = 0, and quarter turns are exact, so that a 4-sided cylinder is a square prism
// without stray 1e-17 coordinates.
struct Turn {
    double c, s;
};
Turn around(int32_t j, int32_t n) {
    j %= n;
    if ((int64_t(j) * 4) % n == 0) {
        static const Turn Quarters[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        return Quarters[int64_t(j) * 4 / n];
    }
    const double a = TwoPi * double(j) / double(n);
    return {std::cos(a), std::sin(a)};
}

void box(Emitter& e) {
    // Per face: outward normal n, right r and up t seen from outside (r x t = n),
    // as signs; corners are sums of these scaled by the half sizes.
    static const int Faces[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // +x
        {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},  // -x
        {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},   // +y
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   // -y
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},    // +z
        {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},  // -z
    };
    const double half[3] = {0.5 * e.g.size.x, 0.5 * e.g.size.y, 0.5 * e.g.size.z};
    for (int f = 0; f < 6; ++f) {
        const size_t first = e.mesh.vertices.size() - e.base;
        for (int v = 0; v < 2; ++v) {
            for (int u = 0; u < 2; ++u) {
                double p[3];
                for (int k = 0; k < 3; ++k)
                    p[k] = half[k] * (Faces[f][0][k] + Faces[f][1][k] * (2 * u - 1) + Faces[f][2][k] * (1 - 2 * v));
                e.vertex(p[0], p[1], p[2], u, v);
            }
        }
        e.quad(first, first + 2, first + 3, first + 1);
    }
}

void sphere(Emitter& e) {
    const int32_t n = e.g.segments, m = e.g.rings;
    const double r = e.g.radius;
    // Poles: one vertex per segment, u in the middle of it.
    auto pole = [&](double w, double v) {
        for (int32_t j = 0; j < n; ++j) e.vertex(0.0, 0.0, w, (j + 0.5) / n, v);
    };
    pole(r, 0.0);
    for (int32_t i = 1; i < m; ++i) {
        const Turn theta = around(i, 2 * m);
        for (int32_t j = 0; j <= n; ++j) {
            const Turn phi = around(j, n);
            e.vertex(r * theta.s * phi.c, r * theta.s * phi.s, r * theta.c, double(j) / n, double(i) / m);
        }
    }
    pole(-r, 1.0);
    auto ring = [&](int32_t i, int32_t j) { return size_t(n + (i - 1) * (n + 1) + j); };
    const size_t bottom = size_t(n + (m - 1) * (n + 1));
    for (int32_t j = 0; j < n; ++j) {
        e.face(ring(1, j), ring(1, j + 1), size_t(j));
        for (int32_t i = 1; i + 1 < m; ++i) e.quad(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j + 1));
        e.face(bottom + j, ring(m - 1, j + 1), ring(m - 1, j));
    }
}

void cylinder(Emitter& e) {
    const int32_t n = e.g.segments;
    const double r = e.g.radius, h = 0.5 * e.g.height;
    auto rim = [&](int32_t j, double w, double u, double v) {
        const Turn phi = around(j, n);
        e.vertex(r * phi.c, r * phi.s, w, u, v);
    };
    for (int32_t j = 0; j <= n; ++j) rim(j, h, double(j) / n, 0.0);
    for (int32_t j = 0; j <= n; ++j) rim(j, -h, double(j) / n, 1.0);
    for (int32_t j = 0; j < n; ++j) e.quad(size_t(j), size_t(n + 1 + j), size_t(n + 2 + j), size_t(j + 1));
    if (!e.g.caps) return;
    // Caps: planar texture seen from outside, the bottom one mirrored so that it
    // reads the right way round from below.
    for (int side = 0; side < 2; ++side) {
        const double w = side == 0 ? h : -h;
        const double flip = side == 0 ? -1.0 : 1.0;
        const size_t centre = e.mesh.vertices.size() - e.base;
        e.vertex(0.0, 0.0, w, 0.5, 0.5);
        for (int32_t j = 0; j < n; ++j) {
            const Turn phi = around(j, n);
            rim(j, w, 0.5 + 0.5 * phi.c, 0.5 + flip * 0.5 * phi.s);
        }
        for (int32_t j = 0; j < n; ++j) {
            const size_t a = centre + 1 + size_t(j), b = centre + 1 + size_t((j + 1) % n);
            if (side == 0)
                e.face(centre, a, b);
            else
                e.face(centre, b, a);
        }
    }
}

void torus(Emitter& e) {
    const int32_t n = e.g.segments, m = e.g.sides;
    const double big = e.g.radius, small = e.g.tube;
    for (int32_t i = 0; i <= n; ++i) {
        const Turn phi = around(i, n);
        for (int32_t j = 0; j <= m; ++j) {
            const Turn theta = around(j, m);
            const double d = big + small * theta.c;
            e.vertex(d * phi.c, d * phi.s, small * theta.s, double(i) / n, double(j) / m);
        }
    }
    auto at = [&](int32_t i, int32_t j) { return size_t(i * (m + 1) + j); };
    // Around the ring is "right" and around the tube (outward side first) is "up".
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < m; ++j) e.quad(at(i, j + 1), at(i, j), at(i + 1, j), at(i + 1, j + 1));
}

void grid(Emitter& e) {
    const int32_t nx = e.g.segments, ny = e.g.segmentsY;
    const double sx = e.g.size.x, sy = e.g.size.y;
    for (int32_t iy = 0; iy <= ny; ++iy)
        for (int32_t ix = 0; ix <= nx; ++ix)
            e.vertex(-0.5 * sx + sx * ix / nx, 0.5 * sy - sy * iy / ny, 0.0, double(ix) / nx, double(iy) / ny);
    auto at = [&](int32_t ix, int32_t iy) { return size_t(iy * (nx + 1) + ix); };
    for (int32_t iy = 0; iy < ny; ++iy)
        for (int32_t ix = 0; ix < nx; ++ix) e.quad(at(ix, iy), at(ix, iy + 1), at(ix + 1, iy + 1), at(ix + 1, iy));
}

}  // namespace

Generator defaultGenerator(GeneratorKind kind) {
    Generator g;
    g.kind = kind;
    if (kind == GeneratorKind::Torus) g.segments = 24;
    if (kind == GeneratorKind::Grid) g.segments = 1;
    return g;
}

void generatorCounts(const Generator& g, int64_t& vertices, int64_t& faces) {
    const int64_t n = g.segments;
    switch (g.kind) {
    case GeneratorKind::Box: vertices = 24, faces = 12; break;
    case GeneratorKind::Sphere: vertices = 2 * n + (g.rings - 1) * (n + 1), faces = 2 * n * (g.rings - 1); break;
    case GeneratorKind::Cylinder: vertices = g.caps ? 4 * n + 4 : 2 * n + 2, faces = g.caps ? 4 * n : 2 * n; break;
    case GeneratorKind::Torus: vertices = (n + 1) * (g.sides + 1), faces = 2 * n * g.sides; break;
    case GeneratorKind::Grid: vertices = (n + 1) * (g.segmentsY + 1), faces = 2 * n * g.segmentsY; break;
    }
}

void appendGenerated(const Generator& g, uint16_t faceFlags, SourceObject& mesh) {
    Emitter e{g, mesh, faceFlags, mesh.vertices.size()};
    mesh.hasTexCoords = true;
    switch (g.kind) {
    case GeneratorKind::Box: box(e); break;
    case GeneratorKind::Sphere: sphere(e); break;
    case GeneratorKind::Cylinder: cylinder(e); break;
    case GeneratorKind::Torus: torus(e); break;
    case GeneratorKind::Grid: grid(e); break;
    }
}
