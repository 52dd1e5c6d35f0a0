// A UV sphere object for the renderer benchmarks: radius 1, rings x segments quads
// (two faces each), unit normals, texture coordinates, a unit bounding box.
#pragma once
#include <cmath>
#include <cstdint>

#include "render/scene.h"

inline Object benchSphere(const char* name, int rings, int segments) {
    Object o;
    o.name = name;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const float th = 3.1415927f * float(r) / float(rings), ph = 6.2831853f * float(s) / float(segments);
            const Vec3 v{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
            o.vertices.push_back(v);
            o.vertexNormals.push_back(v);
            o.texCoords.insert(o.texCoords.end(), {float(s) / float(segments), float(r) / float(rings)});
        }
    auto at = [&](int r, int s) { return int32_t(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            o.faces.insert(o.faces.end(),
                           {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    o.vertexCount = int32_t(o.vertices.size());
    o.faceCount = int32_t(o.faces.size() / 3);
    o.texCoordCount = o.vertexCount;
    o.faceNormals.assign(size_t(o.faceCount), Vec3{0, 0, 1});
    o.faceFlags.assign(size_t(o.faceCount), 0);
    o.boundingCorners = boxCorners({-1, -1, -1}, {1, 1, 1});
    o.hasBounds = true;
    return o;
}
