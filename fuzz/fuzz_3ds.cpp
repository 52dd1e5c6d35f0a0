// Fuzz target: the 3DS loader on arbitrary bytes, then every array read within the
// counts the records give, so that a count larger than its array shows as an
// overrun; the loader's promises (corners below the vertex count, at most eight
// lights, no NaN in a mesh matrix, no more elements than the file has bytes for, one
// warning line per kind of loss) and the hashed shared-position normals against the
// quadratic ones on small meshes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "models/load3ds.h"
#include "models/normals.h"

namespace {

volatile float Sink;

void check(bool ok) {
    if (!ok) std::abort();
}

void touch(const Vec3& v) { Sink = v.x + v.y + v.z; }

// The same bits, or NaN both: a compiler may take either operand's NaN payload for a
// sum, so NaNs from NaN coordinates need not match bit for bit.
bool sameBits(float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y || (a != a && b != b);
}
bool sameBits(const Vec3& a, const Vec3& b) { return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z); }

// Bytes the file must hold for the elements the scene has, each read once: the
// fixed parts of vertices, faces, texture coordinates, cameras, lights and keys.
size_t bytesRead = 0;

void touchTrack(const KeyTrack& t, size_t keyBytes) {
    bytesRead += size_t(t.count) * keyBytes;
    check(t.count >= 0 && t.count <= t.capacity && size_t(t.capacity) == t.keys.size());
    for (int32_t i = 0; i < t.count; ++i) {
        touch(t.keys[size_t(i)].value);
        touch(t.keys[size_t(i)].tangent);
    }
}

void touchObject(const Object& o) {
    check(o.asset.vertexCount >= 0 && o.asset.faceCount >= 0);
    check(o.asset.vertices.size() == size_t(o.asset.vertexCount) && o.asset.vertexNormals.size() == size_t(o.asset.vertexCount));
    check(o.asset.texCoords.size() == 2 * size_t(o.asset.vertexCount) && o.asset.texCoordCount <= o.asset.vertexCount);
    check(o.asset.faces.size() == 3 * size_t(o.asset.faceCount) && o.asset.faceFlags.size() == size_t(o.asset.faceCount));
    check(o.asset.faceNormals.size() == size_t(o.asset.faceCount));
    check(o.asset.name.size() <= MaxRecordName && o.asset.parentName.size() <= MaxRecordName);
    for (int32_t i = 0; i < o.asset.vertexCount; ++i) {
        touch(o.asset.vertices[size_t(i)]);
        touch(o.asset.vertexNormals[size_t(i)]);
        Sink = o.asset.texCoords[2 * size_t(i)] + o.asset.texCoords[2 * size_t(i) + 1];
    }
    for (int32_t f = 0; f < o.asset.faceCount; ++f) {
        for (int k = 0; k < 3; ++k) {
            const int32_t c = o.asset.faces[3 * size_t(f) + size_t(k)];
            check(c >= 0 && c < o.asset.vertexCount);
            touch(o.asset.vertices[size_t(c)]);
        }
        touch(o.asset.faceNormals[size_t(f)]);
        Sink = o.asset.faceFlags[size_t(f)];
    }
    for (int i = 0; i < 16; ++i) check(!std::isnan(o.asset.meshMatrix.m[i]) && !std::isnan(o.asset.meshMatrixInverse.m[i]));
    for (const Vec3& c : o.asset.boundingCorners) touch(c);
    bytesRead += size_t(o.asset.vertexCount) * 12 + size_t(o.asset.faceCount) * 8 + size_t(o.asset.texCoordCount) * 8;
    touchTrack(o.asset.positionTrack, 18);
    touchTrack(o.asset.scaleTrack, 18);
    const RotationTrack& r = o.asset.rotationTrack;
    bytesRead += size_t(r.count) * 22;
    check(r.count >= 0 && r.count <= r.capacity && size_t(r.capacity) == r.keys.size());
    for (int32_t i = 0; i < r.count; ++i) Sink = r.keys[size_t(i)].q.w + r.keys[size_t(i)].inControl.x;

    // Small meshes: the hashed pass gives the reference's bits.
    if (o.asset.vertexCount <= 2000) {
        std::vector<Vec3> faceNormals(size_t(o.asset.faceCount)), sums(size_t(o.asset.vertexCount));
        faceNormalPass(o.asset.vertices, o.asset.faces, faceNormals, sums);
        sharedPositionNormalsReference(o.asset.vertices, sums);
        for (size_t i = 0; i < sums.size(); ++i) check(sameBits(sums[i], o.asset.vertexNormals[i]));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene scene;
    const Load3dsResult r = load3dsBytes(data, size, scene);
    check(r.ok == r.error.empty());
    check(r.warnings.size() <= 10);
    for (const std::string& w : r.warnings) check(!w.empty());
    check(load3dsMessage("f", r).empty() == (r.ok && r.warnings.empty()));
    bytesRead = 0;
    check(scene.lights.size() <= size_t(MaxSceneLights));
    for (const Object& o : scene.objects) touchObject(o);
    for (const Camera& c : scene.cameras) {
        bytesRead += 32;
        touchTrack(c.positionTrack, 18);
        touchTrack(c.targetTrack, 18);
        touchTrack(c.rollTrack, 10);
        touchTrack(c.fovTrack, 10);
    }
    for (const Light& l : scene.lights) {
        bytesRead += 12;
        touch(l.position);
        touchTrack(l.positionTrack, 18);
    }
    check(bytesRead <= size);
    return 0;
}
