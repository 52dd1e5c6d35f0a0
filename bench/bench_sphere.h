// A UV sphere object for the renderer benchmarks: radius 1, rings x segments quads
// (two faces each), unit normals, texture coordinates, a unit bounding box.
#pragma once
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstdint>

#include "render/scene.h"

inline Object benchSphere(const char* name, int rings, int segments) {
    Object o;
    o.asset.name = name;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            const float th = 3.1415927f * float(r) / float(rings), ph = 6.2831853f * float(s) / float(segments);
            const Vec3 v{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
            o.asset.vertices.push_back(v);
            o.asset.vertexNormals.push_back(v);
            o.asset.texCoords.insert(o.asset.texCoords.end(), {float(s) / float(segments), float(r) / float(rings)});
        }
    auto at = [&](int r, int s) { return int32_t(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            o.asset.faces.insert(o.asset.faces.end(),
                           {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    o.asset.texCoordCount = o.asset.vertexCount;
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{0, 0, 1});
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    o.asset.boundingCorners = boxCorners({-1, -1, -1}, {1, 1, 1});
    o.asset.hasBounds = true;
    return o;
}

// The player's projection and depth state with the camera 3.7 units from the sphere,
// which then covers about a quarter of the window; textures on.
inline void benchSphereView(int w, int h) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.3333, 1.0, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -3.7f);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
}

// The modelview matrix OpenGL holds (the view above, or a bench's own): the renderer
// is handed the matrix it draws under.
inline Matrix4 benchModelview() {
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    return m;
}
