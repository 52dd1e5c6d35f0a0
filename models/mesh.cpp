// Triangle mesh chunks: the arrays are sized by what the file really holds, so a
// count larger than the data keeps the whole elements up to the end of the file.
#include "models/mesh.h"

#include <algorithm>

#include "models/mesh_matrix.h"
#include "models/normals.h"

namespace {

// How many elements of `bytes` each a count promises and the reader really holds.
size_t wholeElements(const ByteReader& r, size_t count, size_t bytes) { return std::min(count, r.left() / bytes); }

Vec3 readVec3(ByteReader& r) {
    Vec3 v;
    v.x = r.f32();
    v.y = r.f32();
    v.z = r.f32();
    return v;
}

void readVertices(ByteReader r, Object& o) {
    const size_t n = wholeElements(r, r.u16(), chunk3ds::VertexBytes);
    o.asset.vertexCount = int32_t(n);
    o.asset.vertices.resize(n);
    for (Vec3& v : o.asset.vertices) v = readVec3(r);
    // Texture coordinates and normals belong to the vertices: a new vertex list
    // starts them afresh.
    o.asset.texCoords.assign(2 * n, 0.0f);
    o.asset.texCoordCount = 0;
    o.asset.vertexNormals.assign(n, Vec3{});
}

void readFaces(ByteReader r, Object& o) {
    const size_t n = wholeElements(r, r.u16(), chunk3ds::FaceBytes);
    o.asset.faceCount = int32_t(n);
    o.asset.faces.resize(3 * n);
    o.asset.faceFlags.resize(n);
    o.asset.faceNormals.assign(n, Vec3{});
    for (size_t f = 0; f < n; ++f) {
        for (int k = 0; k < 3; ++k) o.asset.faces[3 * f + size_t(k)] = r.u16();
        o.asset.faceFlags[f] = r.u16();
    }
}

// (u, -v) from vertex 0 up; entries beyond the vertices, or before any vertex list,
// have nothing to belong to and are ignored.
void readTexCoords(ByteReader r, Object& o) {
    const size_t n = std::min(wholeElements(r, r.u16(), chunk3ds::TexCoordBytes), size_t(o.asset.vertexCount));
    for (size_t i = 0; i < n; ++i) {
        o.asset.texCoords[2 * i] = r.f32();
        o.asset.texCoords[2 * i + 1] = -r.f32();
    }
    o.asset.texCoordCount = int32_t(n);
}

void readLocalAxes(ByteReader r, Object& o) {
    if (r.left() < chunk3ds::LocalAxesBytes) return;
    const Vec3 xAxis = readVec3(r), yAxis = readVec3(r), zAxis = readVec3(r), origin = readVec3(r);
    o.asset.pivot = {-origin.x, -origin.y, -origin.z};
    o.asset.meshMatrix = rowScaledInverse(axesMatrix(xAxis, yAxis, zAxis));
    o.asset.meshMatrixInverse = affineInverse(o.asset.meshMatrix);
}

}  // namespace

int32_t dropFacesOutsideVertices(Object& o) {
    size_t kept = 0;
    for (size_t f = 0; f < size_t(o.asset.faceCount); ++f) {
        const int32_t* c = &o.asset.faces[3 * f];
        if (c[0] >= o.asset.vertexCount || c[1] >= o.asset.vertexCount || c[2] >= o.asset.vertexCount) continue;
        std::copy(c, c + 3, &o.asset.faces[3 * kept]);
        o.asset.faceFlags[kept] = o.asset.faceFlags[f];
        ++kept;
    }
    const int32_t dropped = o.asset.faceCount - int32_t(kept);
    o.asset.faceCount = int32_t(kept);
    o.asset.faces.resize(3 * kept);
    o.asset.faceFlags.resize(kept);
    o.asset.faceNormals.resize(kept);
    return dropped;
}

void readMesh(LoadState& s, const Chunk& mesh, const std::string& name) {
    std::vector<Object>& objects = s.scene->objects;
    objects.emplace_back();
    Object& o = objects.back();
    o.asset.name = name;
    // The parts follow the mesh header up to the first chunk that is not one.
    ChunkWalk w = walkToEnd(s, mesh.dataStart());
    Chunk c;
    while (nextChunk(s, w, c, chunk3ds::MeshPartFirst, chunk3ds::MeshPartLast)) {
        ByteReader r = readerAt(s, size_t(c.dataStart()));
        switch (c.id) {
        case chunk3ds::Vertices: readVertices(r, o); break;
        case chunk3ds::Faces: readFaces(r, o); break;
        case chunk3ds::TexCoords: readTexCoords(r, o); break;
        case chunk3ds::LocalAxes: readLocalAxes(r, o); break;
        default: break;
        }
    }
    // Faces read before a later vertex list may point past it: drop those here, when
    // both are final.
    dropFacesOutsideVertices(o);
    computeObjectNormals(o);
    computeObjectBounds(o);
}
