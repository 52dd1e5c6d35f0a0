// The sides of a caster's shadow volume: every silhouette edge as seen from a light,
// pulled away from it into an open quad whose winding makes it face out of the volume.
#include <GL/gl.h>

#include <algorithm>

#include "render/shadows.h"

namespace {

Vec3 extruded(const Vec3& p, const Vec3& light) {
    Vec3 away = p - light;
    vec3Normalize(away);
    return p + away * ShadowExtrusion;
}

void emitQuad(const Vec3& p1, const Vec3& p2, const Vec3& light) {
    const Vec3 q1 = extruded(p1, light), q2 = extruded(p2, light);
    glBegin(GL_TRIANGLE_STRIP);
    glVertex3f(p1.x, p1.y, p1.z);
    glVertex3f(q1.x, q1.y, q1.z);
    glVertex3f(p2.x, p2.y, p2.z);
    glVertex3f(q2.x, q2.y, q2.z);
    glEnd();
}

// The mesh as the volume reads it, with every index checked once against the arrays.
struct CasterMesh {
    const Object& o;
    size_t faces;

    explicit CasterMesh(const Object& object)
        : o(object),
          faces(std::min({size_t(std::max(object.asset.faceCount, 0)), object.asset.faces.size() / 3,
                         object.lastFrame.faceLights.size()})) {
    }
    bool validFace(size_t f) const {
        if (f >= faces) return false;
        for (size_t k = 0; k < 3; ++k) {
            const int32_t v = o.asset.faces[f * 3 + k];
            if (v < 0 || size_t(v) >= o.asset.vertices.size()) return false;
        }
        return true;
    }
    int32_t corner(size_t f, size_t k) const { return o.asset.faces[f * 3 + k]; }
    const Vec3& position(size_t f, size_t k) const { return o.asset.vertices[size_t(corner(f, k))]; }
};

// The edge F shares with G, as F's corners in F's own winding order. False when the
// faces share fewer than two corners (a list built from another shape).
bool sharedEdge(const CasterMesh& m, size_t f, size_t g, size_t& j1, size_t& j2) {
    size_t found[2] = {};
    size_t n = 0;
    for (size_t j = 0; j < 3 && n < 2; ++j)
        for (size_t k = 0; k < 3; ++k)
            if (sameVertex(m.o.asset.vertices.data(), m.corner(f, j), m.corner(g, k))) {
                found[n++] = j;
                break;
            }
    if (n < 2) return false;
    j1 = found[0];
    j2 = found[1];
    // Corners 2 and 0 follow each other in the face's order as 2, 0.
    if (j1 == 0 && j2 == 2) std::swap(j1, j2);
    return true;
}

int32_t drawForLight(const CasterMesh& m, const Vec3& light, uint8_t bit) {
    int32_t quads = 0;
    const size_t entries = std::min(m.o.derived.edges.size(), size_t(std::max(m.o.derived.edgeCount, 0)));
    for (size_t e = 0; e < entries; ++e) {
        const EdgeEntry& edge = m.o.derived.edges[e];
        const size_t a = edge.face;
        if (!m.validFace(a)) continue;
        const bool aLit = (m.o.lastFrame.faceLights[a] & bit) != 0;
        if (edge.other >= OpenEdgeMark) {
            const size_t k = size_t(edge.other - OpenEdgeMark);
            const Vec3& p = m.position(a, k);
            const Vec3& q = m.position(a, (k + 1) % 3);
            // An edge without a neighbour closes the volume whichever way its face looks.
            if (aLit) emitQuad(p, q, light);
            else emitQuad(q, p, light);
            ++quads;
            continue;
        }
        const size_t b = edge.other;
        if (!m.validFace(b)) continue;
        const bool bLit = (m.o.lastFrame.faceLights[b] & bit) != 0;
        if (aLit == bLit) continue;
        const size_t f = aLit ? a : b, g = aLit ? b : a;
        size_t j1 = 0, j2 = 0;
        if (!sharedEdge(m, f, g, j1, j2)) continue;
        emitQuad(m.position(f, j1), m.position(f, j2), light);
        ++quads;
    }
    return quads;
}

}  // namespace

int32_t drawShadowVolume(const Scene& scene, int32_t objectIndex, const LightTable& lights, int32_t lightIndex) {
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return 0;
    const Object& o = scene.objects[size_t(objectIndex)];
    // A mesh too large for an edge list has none, and so no shadow.
    if (o.asset.isDummy || !o.lastFrame.visible || o.derived.edges.empty()) return 0;
    const CasterMesh mesh(o);
    const int32_t count = sceneLightCount(scene);
    const int32_t first = lightIndex < 0 ? 0 : lightIndex;
    const int32_t last = lightIndex < 0 ? count - 1 : std::min(lightIndex, count - 1);
    int32_t quads = 0;
    for (int32_t i = first; i <= last; ++i)
        if (o.lastFrame.lightShadows[size_t(i)]) quads += drawForLight(mesh, lights[size_t(i)], faceLightBit(i));
    return quads;
}
