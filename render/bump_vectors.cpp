// Light directions per vertex for the bump passes, and the hook the object renderer
// calls before drawing a bump-mapped object.
#include "render/bump_vectors.h"

#include <algorithm>
#include <cmath>

#include "core/graphics.h"
#include "render/bump_image.h"

namespace {
// The animated picture of the current frame; reused across objects and frames.
std::vector<uint8_t> g_picture;

// The animated picture goes to the first bump texture before the shared buffer is inverted in
// place, so the second upload sees the inverse and the first does not. DOT3 never inverts or
// touches texture2. An object without a picture, or with a non-positive side, leaves both textures
// as they were.
void refreshBumpPicture(Object& o, int32_t frame, bool dot3) {
    const int32_t w = o.effects.bump.pictureWidth, h = o.effects.bump.pictureHeight;
    if (o.effects.bump.picture.empty() || w <= 0 || h <= 0) return;
    animateBumpPicture(o.effects.bump.picture, w, h, frame, g_picture);
    uploadImage(g_picture.data(), w, h, o.effects.bump.texture);
    if (dot3) return;
    invertPictureColours(g_picture);
    uploadImage(g_picture.data(), w, h, o.effects.bump.texture2);
}
}  // namespace

// The count is clamped to 0..MaxSceneLights. Lights skipped by facingOnly still count in the
// divisor: with two lights and one behind the surface, the result is that light's unit direction
// times 0.5. With no lights the zero vector comes back.
Vec3 bumpLightSum(const Vec3& v, const Vec3& n, int32_t lightCount, const LightTable& lights, bool facingOnly) {
    Vec3 sum{};
    const int32_t count = std::clamp(lightCount, 0, MaxSceneLights);
    for (int32_t i = 0; i < count; ++i) {
        Vec3 d = lights[size_t(i)] - v;
        if (facingOnly && vec3Dot(n, d) <= 0.0f) continue;
        vec3Normalize(d);
        sum = sum + d;
    }
    if (count > 1) sum = sum * (1.0f / float(count));
    return sum;
}

// Moves each component from -1..1 into the colour range 0..1. For example, (0, 0, 1) becomes (0.5,
// 0.5, 1).
Vec3 dot3Colour(const Vec3& l) { return {0.5f * (1.0f + l.x), 0.5f * (1.0f + l.y), 0.5f * (1.0f + l.z)}; }

void computeBumpVectors(Object& o, const std::vector<Vec3>& positions, int32_t frame, int32_t lightCount, const LightTable& lights) {
    const bool dot3 = GlCaps.dot3;
    refreshBumpPicture(o, frame, dot3);
    // Only vertices present both in the asset count and in `positions` are filled. A missing
    // normal reads as zero, which with facingOnly drops every light, because the dot product is
    // then 0.
    const size_t n = std::min(size_t(std::max(o.asset.vertexCount, 0)), positions.size());
    auto normal = [&](size_t i) { return i < o.asset.vertexNormals.size() ? o.asset.vertexNormals[i] : Vec3{}; };
    if (dot3) {
        o.lastFrame.bumpColours.resize(n);
        for (size_t i = 0; i < n; ++i)
            o.lastFrame.bumpColours[i] = dot3Colour(bumpLightSum(positions[i], normal(i), lightCount, lights, false));
        return;
    }
    // The array only grows, so entries past 2n from an earlier, larger call stay.
    if (o.derived.texCoords2.size() < n * 2) o.derived.texCoords2.resize(n * 2, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const Vec3 l = bumpLightSum(positions[i], normal(i), lightCount, lights, true);
        const Vec3 s = i < o.derived.sTangents.size() ? o.derived.sTangents[i] : Vec3{};
        const Vec3 t = i < o.derived.tTangents.size() ? o.derived.tTangents[i] : Vec3{};
        const float u = i * 2 + 1 < o.asset.texCoords.size() ? o.asset.texCoords[i * 2] : 0.0f;
        const float w = i * 2 + 1 < o.asset.texCoords.size() ? o.asset.texCoords[i * 2 + 1] : 0.0f;
        // The shift is the light direction projected on each tangent. With u = 0.5 and dot(s, l) =
        // 1, the coordinate becomes 0.506.
        o.derived.texCoords2[i * 2] = u + EmbossShift * vec3Dot(s, l);
        o.derived.texCoords2[i * 2 + 1] = w + EmbossShift * vec3Dot(t, l);
    }
}
