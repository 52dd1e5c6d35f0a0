// Vertex-frame blending and toon coordinates, rewritten every frame an object is drawn.
#include <cmath>

#include "render/object_derived.h"

// Example: 4 frames of 10, frame 57: cycle 40, p 17, from 1, to 2, t 0.7. Frame -3 gives p 37,
// from 3, wrapping to 0, t 0.7. A count or step below 1 gives all zeros.
VertexFramePick pickVertexFrames(int64_t frame, int32_t frameCount, int32_t framesPerFrame) {
    VertexFramePick pick;
    if (frameCount < 1 || framesPerFrame < 1) return pick;
    const int64_t cycle = int64_t(frameCount) * framesPerFrame;
    int64_t p = frame % cycle;
    if (p < 0) p += cycle;
    pick.from = int32_t(p / framesPerFrame);
    pick.to = pick.from + 1 == frameCount ? 0 : pick.from + 1;
    pick.t = float(p % framesPerFrame) / float(framesPerFrame);
    return pick;
}

void blendVertexFrames(Object& o, int32_t frame) {
    // Blending needs at least two frames, a positive step and one position list per frame.
    if (o.frames.count <= 1 || o.frames.step <= 0) return;
    if (o.frames.positions.size() < size_t(o.frames.count)) return;
    const VertexFramePick pick = pickVertexFrames(frame, o.frames.count, o.frames.step);
    const std::vector<Vec3>& a = o.frames.positions[size_t(pick.from)];
    const std::vector<Vec3>& b = o.frames.positions[size_t(pick.to)];
    const size_t n = size_t(o.asset.vertexCount);
    if (a.size() != n || b.size() != n || o.asset.vertices.size() != n) return;
    const float t = pick.t, s = 1.0f - pick.t;
    // t 0 gives frame from exactly, and values of t near 1 approach frame to.
    for (size_t i = 0; i < n; ++i) o.asset.vertices[i] = b[i] * t + a[i] * s;
    if (!o.effects.castsShadow || o.asset.faceNormals.size() < size_t(o.asset.faceCount) || o.asset.faces.size() < size_t(o.asset.faceCount) * 3)
        return;
    // Each face normal is (p1 - p0) × (p2 - p0), unnormalised, with a length of twice the
    // triangle's area.
    for (size_t f = 0; f < size_t(o.asset.faceCount); ++f) {
        const Vec3& p0 = o.asset.vertices[size_t(o.asset.faces[f * 3])];
        o.asset.faceNormals[f] = vec3Cross(o.asset.vertices[size_t(o.asset.faces[f * 3 + 1])] - p0, o.asset.vertices[size_t(o.asset.faces[f * 3 + 2])] - p0);
    }
}

void computeToonCoordinates(Object& o, const std::vector<Vec3>& positions, int32_t lightCount, const LightTable& lights) {
    const size_t n = size_t(o.asset.vertexCount);
    if (positions.size() < n || o.asset.vertexNormals.size() < n || o.asset.texCoords.size() < n * 2) return;
    // The light count is capped at MaxSceneLights.
    if (lightCount > MaxSceneLights) lightCount = MaxSceneLights;
    for (size_t i = 0; i < n; ++i) {
        const Vec3& v = positions[i];
        const Vec3& normal = o.asset.vertexNormals[i];
        float s = 0.0f;
        for (int32_t l = 0; l < lightCount; ++l) {
            Vec3 d = lights[size_t(l)] - v;
            // Lights behind the surface are skipped before normalising. The normal itself is not
            // normalised, so its length scales s.
            if (vec3Dot(normal, d) <= 0.0f) continue;
            vec3Normalize(d);
            s += vec3Dot(normal, d);
        }
        // Only s is written; t at i * 2 + 1 keeps its value. Example: two lights straight along a
        // unit normal give s 2, so s can exceed 1.
        o.asset.texCoords[i * 2] = s;
    }
}
