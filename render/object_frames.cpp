// Vertex-frame blending and toon coordinates, rewritten every frame an object is drawn.
#include <cmath>

#include "render/object_derived.h"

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
    if (o.frameCount <= 1 || o.framesPerVertexFrame <= 0) return;
    if (o.vertexFrames.size() < size_t(o.frameCount)) return;
    const VertexFramePick pick = pickVertexFrames(frame, o.frameCount, o.framesPerVertexFrame);
    const std::vector<Vec3>& a = o.vertexFrames[size_t(pick.from)];
    const std::vector<Vec3>& b = o.vertexFrames[size_t(pick.to)];
    const size_t n = size_t(o.vertexCount);
    if (a.size() != n || b.size() != n || o.vertices.size() != n) return;
    const float t = pick.t, s = 1.0f - pick.t;
    for (size_t i = 0; i < n; ++i) o.vertices[i] = b[i] * t + a[i] * s;
    if (!o.castsShadow || o.faceNormals.size() < size_t(o.faceCount) || o.faces.size() < size_t(o.faceCount) * 3)
        return;
    for (size_t f = 0; f < size_t(o.faceCount); ++f) {
        const Vec3& p0 = o.vertices[size_t(o.faces[f * 3])];
        o.faceNormals[f] = vec3Cross(o.vertices[size_t(o.faces[f * 3 + 1])] - p0, o.vertices[size_t(o.faces[f * 3 + 2])] - p0);
    }
}

void computeToonCoordinates(Object& o, int32_t lightCount, const LightTable& lights) {
    const size_t n = size_t(o.vertexCount);
    if (o.vertices.size() < n || o.vertexNormals.size() < n || o.texCoords.size() < n * 2) return;
    if (lightCount > MaxSceneLights) lightCount = MaxSceneLights;
    for (size_t i = 0; i < n; ++i) {
        const Vec3& v = o.vertices[i];
        const Vec3& normal = o.vertexNormals[i];
        float s = 0.0f;
        for (int32_t l = 0; l < lightCount; ++l) {
            Vec3 d = lights[size_t(l)] - v;
            if (vec3Dot(normal, d) <= 0.0f) continue;
            vec3Normalize(d);
            s += vec3Dot(normal, d);
        }
        o.texCoords[i * 2] = s;
    }
}
