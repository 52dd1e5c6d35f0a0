// Triangle mesh chunks: every list is read within its own chunk, so a count larger
// than the chunk keeps the whole elements the chunk holds, and the loss is recorded.
#include "models/mesh.h"

#include <algorithm>

#include "models/mesh_matrix.h"
#include "models/normals.h"

namespace {

// What one mesh chunk's reading needs: the load, the object and its name for messages.
struct MeshRead {
    LoadState& s;
    Object& o;
    bool verticesRead = false;
    bool facesRead = false;

    std::string whose() const { return "object " + quotedName(o.asset.name); }
};

// How many elements of `bytes` each the count promises and the chunk really holds;
// a shortfall is recorded.
size_t wholeElements(MeshRead& m, const Chunk& c, const ByteReader& r, size_t count, size_t bytes, const char* list,
                     const char* elements) {
    const size_t held = r.left() / bytes;
    if (count <= held) return count;
    noteLoss(m.s, Loss::CountPastChunk,
             m.whose() + ": the " + list + " (chunk " + chunkPlace(c.id, c.start) + ") counts " +
                 std::to_string(count) + " " + elements + " but holds " + std::to_string(held) + "; those are read");
    return held;
}

// A second list of one kind in a mesh replaces the first, which is then lost.
void noteReplaced(MeshRead& m, const Chunk& c, bool& seen, const char* list) {
    if (seen)
        noteLoss(m.s, Loss::ListReplaced,
                 m.whose() + ": a second " + list + " (chunk " + chunkPlace(c.id, c.start) + ") replaces the first");
    seen = true;
}

Vec3 readVec3(ByteReader& r) {
    Vec3 v;
    v.x = r.f32();
    v.y = r.f32();
    v.z = r.f32();
    return v;
}

void readVertices(MeshRead& m, const Chunk& c) {
    noteReplaced(m, c, m.verticesRead, "vertex list");
    ByteReader r = chunkReader(m.s, c);
    Object& o = m.o;
    const size_t n = wholeElements(m, c, r, r.u16(), chunk3ds::VertexBytes, "vertex list", "vertices");
    o.asset.vertexCount = int32_t(n);
    o.asset.vertices.resize(n);
    for (Vec3& v : o.asset.vertices) v = readVec3(r);
    // Texture coordinates and normals belong to the vertices: a new vertex list
    // starts them afresh.
    o.asset.texCoords.assign(2 * n, 0.0f);
    o.asset.texCoordCount = 0;
    o.asset.vertexNormals.assign(n, Vec3{});
}

void readFaces(MeshRead& m, const Chunk& c) {
    noteReplaced(m, c, m.facesRead, "face list");
    ByteReader r = chunkReader(m.s, c);
    Object& o = m.o;
    const size_t n = wholeElements(m, c, r, r.u16(), chunk3ds::FaceBytes, "face list", "faces");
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
void readTexCoords(MeshRead& m, const Chunk& c) {
    ByteReader r = chunkReader(m.s, c);
    Object& o = m.o;
    const size_t whole = wholeElements(m, c, r, r.u16(), chunk3ds::TexCoordBytes, "texture coordinate list", "entries");
    const size_t n = std::min(whole, size_t(o.asset.vertexCount));
    if (n < whole) {
        const std::string list = m.whose() + ": the texture coordinate list (chunk " + chunkPlace(c.id, c.start) + ")";
        noteLoss(m.s, Loss::TexCoordsIgnored,
                 m.verticesRead ? list + " has " + counted(whole - n, "more entry", "more entries") + " than its " +
                                      counted(size_t(o.asset.vertexCount), "vertex", "vertices") + "; ignored"
                                : list + " comes before any vertex list; its " +
                                      counted(whole, "entry is", "entries are") + " ignored");
    }
    for (size_t i = 0; i < n; ++i) {
        o.asset.texCoords[2 * i] = r.f32();
        o.asset.texCoords[2 * i + 1] = -r.f32();
    }
    o.asset.texCoordCount = int32_t(n);
}

void readLocalAxes(MeshRead& m, const Chunk& c) {
    ByteReader r = chunkReader(m.s, c);
    if (r.left() < chunk3ds::LocalAxesBytes)
        return noteShortRecord(m.s, "the local axes of " + m.whose(), c, chunk3ds::LocalAxesBytes, r.left());
    Object& o = m.o;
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
    nameRecord(s.objectNames, int32_t(objects.size()), name);
    objects.emplace_back();
    Object& o = objects.back();
    o.asset.name = name;
    MeshRead m{s, o};
    // The parts follow the mesh header up to the first chunk that is not one.
    ChunkWalk w = walkInside(mesh);
    Chunk c;
    while (nextChunk(s, w, c, chunk3ds::MeshPartFirst, chunk3ds::MeshPartLast)) {
        switch (c.id) {
        case chunk3ds::Vertices: readVertices(m, c); break;
        case chunk3ds::Faces: readFaces(m, c); break;
        case chunk3ds::TexCoords: readTexCoords(m, c); break;
        case chunk3ds::LocalAxes: readLocalAxes(m, c); break;
        default: break;
        }
    }
    notePartsStopped(s, w, "the mesh of " + m.whose(), "a mesh part");
    // Faces read before a later vertex list may point past it: drop those here, when
    // both are final.
    if (const int32_t dropped = dropFacesOutsideVertices(o))
        noteLoss(s, Loss::FacesDropped,
                 m.whose() + ": " + counted(size_t(dropped), "face names", "faces name") +
                     " vertices it does not have (it has " + std::to_string(o.asset.vertexCount) + "; mesh chunk " +
                     chunkPlace(mesh.id, mesh.start) + "), dropped");
    computeObjectNormals(o);
    computeObjectBounds(o);
}
