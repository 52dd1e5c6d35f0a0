// Feeding an object's triangles to GL: client arrays with one glDrawElements (locked
// when compiled arrays exist), or glBegin/glEnd for the silhouette's line pass.
#include "render/object_passes.h"

#include "core/graphics.h"

namespace {
// The arrays are locked from setting the pointers until the next change or the end
// of the object.
bool g_locked = false;

// Two floats per vertex are needed. A shorter array, or the None choice, gives null, and callers
// then turn the coordinate array off.
const float* coordinateArray(const Object& o, TexCoordChoice coords) {
    const size_t need = size_t(o.asset.vertexCount) * 2;
    if (coords == TexCoordChoice::Primary && o.asset.texCoords.size() >= need) return o.asset.texCoords.data();
    if (coords == TexCoordChoice::Secondary && o.derived.texCoords2.size() >= need) return o.derived.texCoords2.data();
    return nullptr;
}
}  // namespace

// Only counts and array sizes are checked: each face index must already be below vertexCount.
bool objectDrawable(const Object& o) {
    return o.asset.vertexCount > 0 && o.asset.faceCount > 0 && o.asset.vertices.size() >= size_t(o.asset.vertexCount) &&
           o.asset.faces.size() >= size_t(o.asset.faceCount) * 3;
}

// The unlock call runs only when a lock is held and the entry point exists. The flag is cleared
// either way.
void unlockObjectArrays() {
    if (g_locked && GlCaps.unlockArrays) GlCaps.unlockArrays();
    g_locked = false;
}

void setObjectArrays(const Object& o, const std::vector<Vec3>& positions, TexCoordChoice coords) {
    // Unlocking first means a lock never spans pointers that are about to change.
    unlockObjectArrays();
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    // Normals are used only with one per vertex. Otherwise the array is turned off and GL uses the
    // current normal.
    if (o.asset.vertexNormals.size() >= size_t(o.asset.vertexCount)) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, o.asset.vertexNormals.data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    setObjectCoordinates(o, coords);
    // The lock covers the first vertexCount vertices and is taken only after every pointer is set.
    if (GlCaps.compiledArrays && GlCaps.lockArrays) {
        GlCaps.lockArrays(0, o.asset.vertexCount);
        g_locked = true;
    }
}

void setObjectCoordinates(const Object& o, TexCoordChoice coords) {
    if (const float* c = coordinateArray(o, coords)) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, c);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
}

// Needs the arrays set by setObjectArrays or drawArrays beforehand. It draws three unsigned
// indices per face.
void drawObjectElements(const Object& o) {
    glDrawElements(GL_TRIANGLES, o.asset.faceCount * 3, GL_UNSIGNED_INT, o.asset.faces.data());
}

void drawArrays(const Object& o, const std::vector<Vec3>& positions, TexCoordChoice coords) {
    // Positions shorter than vertexCount draw nothing.
    if (!objectDrawable(o) || positions.size() < size_t(o.asset.vertexCount)) return;
    setObjectArrays(o, positions, coords);
    drawObjectElements(o);
}

void drawImmediate(const Object& o, const std::vector<Vec3>& positions, TexCoordChoice coords) {
    if (!objectDrawable(o) || positions.size() < size_t(o.asset.vertexCount)) return;
    const float* c = coordinateArray(o, coords);
    const bool normals = o.asset.vertexNormals.size() >= size_t(o.asset.vertexCount);
    // glVertex3fv emits the vertex with the current normal and coordinate, so it comes last for
    // each index. This path leaves the client arrays and the lock alone.
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < size_t(o.asset.faceCount) * 3; ++i) {
        const size_t v = size_t(o.asset.faces[i]);
        if (normals) glNormal3fv(&o.asset.vertexNormals[v].x);
        if (c) glTexCoord2fv(c + v * 2);
        glVertex3fv(&positions[v].x);
    }
    glEnd();
}
