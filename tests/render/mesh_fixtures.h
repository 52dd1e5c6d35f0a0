// Small meshes for the edge-list and soft-body tests, built as the model loader
// leaves them: positions, faces, unit normals and texture coordinates.
#pragma once
#include <cmath>
#include <vector>

#include "render/scene.h"

namespace mesh {

// Face and vertex normals the way the loader computes them (area-weighted,
// summed over equal positions).
inline void computeNormals(Object& o) {
    o.asset.vertexNormals.assign(o.asset.vertices.size(), Vec3{});
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{});
    for (int32_t f = 0; f < o.asset.faceCount; ++f) {
        const int32_t* c = &o.asset.faces[size_t(f) * 3];
        Vec3 n = vec3Cross(o.asset.vertices[size_t(c[1])] - o.asset.vertices[size_t(c[0])],
                           o.asset.vertices[size_t(c[2])] - o.asset.vertices[size_t(c[0])]);
        for (int k = 0; k < 3; ++k) o.asset.vertexNormals[size_t(c[k])] = o.asset.vertexNormals[size_t(c[k])] + n;
        vec3Normalize(n);
        o.asset.faceNormals[size_t(f)] = n;
    }
    std::vector<Vec3> sums = o.asset.vertexNormals;
    for (size_t i = 0; i < o.asset.vertices.size(); ++i) {
        Vec3 s{};
        for (size_t j = 0; j < o.asset.vertices.size(); ++j)
            if (vec3Equal(o.asset.vertices[i], o.asset.vertices[j])) s = s + sums[j];
        vec3Normalize(s);
        o.asset.vertexNormals[i] = s;
    }
}

// An object from positions and corner triples; texture coordinates (x, y) of each position.
inline Object make(const std::vector<Vec3>& positions, const std::vector<int32_t>& faces, const char* name = "MESH") {
    Object o;
    o.asset.name = name;
    o.asset.vertices = positions;
    o.asset.vertexCount = int32_t(positions.size());
    o.asset.faces = faces;
    o.asset.faceCount = int32_t(faces.size() / 3);
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    for (const Vec3& p : positions) {
        o.asset.texCoords.push_back(p.x);
        o.asset.texCoords.push_back(p.y);
    }
    computeNormals(o);
    return o;
}

// Every triangle turned to face away from the centre of its positions (convex shapes).
inline void windOutwards(const std::vector<Vec3>& p, std::vector<int32_t>& faces) {
    Vec3 centre{};
    for (const Vec3& v : p) centre = centre + v;
    centre = centre * (1.0f / float(p.size()));
    for (size_t f = 0; f + 2 < faces.size(); f += 3) {
        const Vec3 &a = p[size_t(faces[f])], &b = p[size_t(faces[f + 1])], &c = p[size_t(faces[f + 2])];
        Vec3 mid = (a + b + c) * (1.0f / 3.0f);
        if (vec3Dot(vec3Cross(b - a, c - a), mid - centre) < 0) std::swap(faces[f + 1], faces[f + 2]);
    }
}

// A tetrahedron whose faces share their four vertices.
inline Object tetrahedron() {
    std::vector<Vec3> p = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::vector<int32_t> f = {0, 1, 2, 0, 1, 3, 0, 2, 3, 1, 2, 3};
    windOutwards(p, f);
    return make(p, f, "TETRA");
}

// The twelve triangles of a unit cube, each with three vertices of its own (every
// corner is split into several vertices at one position).
inline Object splitCube() {
    const Vec3 c[8] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
    const int32_t quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    std::vector<Vec3> shared(c, c + 8);
    std::vector<int32_t> f;
    for (const auto& q : quads) f.insert(f.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    windOutwards(shared, f);
    std::vector<Vec3> p;
    std::vector<int32_t> split;
    for (int32_t i : f) {
        split.push_back(int32_t(p.size()));
        p.push_back(c[i]);
    }
    return make(p, split, "CUBE");
}

// Two triangles sharing edge 1-2 of a unit square: an open mesh.
inline Object square() {
    return make({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3}, "SQUARE");
}

}  // namespace mesh
