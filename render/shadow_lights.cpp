// Which lights throw a caster's shadow this frame, and which of its faces look at them.
#include <algorithm>
#include <array>

#include "render/shadows.h"

namespace {

// The twelve triangles of a box's six sides, by corner index (boxCorners order).
constexpr std::array<std::array<int, 3>, 12> BoxTriangles = {{{4, 2, 0},
                                                              {4, 6, 2},
                                                              {6, 3, 2},
                                                              {6, 7, 3},
                                                              {7, 1, 3},
                                                              {7, 5, 1},
                                                              {5, 0, 1},
                                                              {5, 4, 0},
                                                              {0, 3, 1},
                                                              {0, 2, 3},
                                                              {5, 6, 4},
                                                              {5, 7, 6}}};

// Does the line from the screen centre to the light cross the projected box? Then the
// viewer looks at the light through the caster and may stand in its shadow volume.
bool centreLineCrossesBox(const Object& o, const Vec3& lightOnScreen) {
    // Tests the segment from the screen centre (the origin) to the light against each of the box's
    // twelve projected triangles, stopping at the first hit.
    for (const auto& t : BoxTriangles) {
        float hit = 0.0f;
        Vec3 normal;
        if (segmentHitsTriangle(Vec3{}, lightOnScreen, o.lastFrame.cornerScreen[size_t(t[0])], o.lastFrame.cornerScreen[size_t(t[1])],
                                o.lastFrame.cornerScreen[size_t(t[2])], hit, normal, false, false))
            return true;
    }
    return false;
}

// Screen sides are compared in window pixels; the depth (0..1) is no distance there.
float screenDot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y; }
float screenLengthSquared(const Vec3& a) { return a.x * a.x + a.y * a.y; }

}  // namespace

void decideShadowLights(Object& o, const FrameView& view) {
    // Cleared first, so any slot past lightCount stays false.
    o.lastFrame.lightShadows.fill(false);
    // Without a frustum test, every slot is set, including those past lightCount.
    if (!o.derived.frustumTest) {
        o.lastFrame.lightShadows.fill(true);
        return;
    }
    bool right = false, left = false, top = false, bottom = false, front = false, behind = false;
    // Sorts the corners by sign: x and y against the screen centre, and z against the near plane.
    for (const Vec3& c : o.lastFrame.cornerScreen) {
        (c.x >= 0.0f ? right : left) = true;
        (c.y >= 0.0f ? top : bottom) = true;
        (c.z >= 0.0f ? front : behind) = true;
    }
    // Corners on both sides of every axis mean the box surrounds the viewer's line of sight, so
    // every light stays false.
    if (right && left && top && bottom && front && behind) return;
    for (int32_t i = 0; i < view.lightCount; ++i)
        o.lastFrame.lightShadows[size_t(i)] = !centreLineCrossesBox(o, view.lights[size_t(i)].screenPosition);
}

bool offscreenCasterNeeded(Object& o, const FrameView& view) {
    // Only lights that pass every test below are marked true.
    o.lastFrame.lightShadows.fill(false);
    bool any = false;
    for (int32_t i = 0; i < view.lightCount; ++i) {
        const PlacedLight& light = view.lights[size_t(i)];
        const Vec3& l = light.screenPosition;
        if (light.onScreen) continue;
        // If the dot product is at most 0 for every corner, the caster lies wholly on the far side
        // of the centre from the light. For example, with the light at (100, 0), corners with x <=
        // 0 are skipped.
        if (std::all_of(o.lastFrame.cornerScreen.begin(), o.lastFrame.cornerScreen.end(),
                        [&](const Vec3& c) { return screenDot(l, c) <= 0.0f; }))
            continue;
        // The comparison uses squared lengths. With the light 100 pixels out (reach 10000), a
        // caster whose corners are all 150 or more pixels out is skipped.
        const float reach = screenLengthSquared(l);
        if (std::all_of(o.lastFrame.cornerScreen.begin(), o.lastFrame.cornerScreen.end(),
                        [&](const Vec3& c) { return screenLengthSquared(c) >= reach; }))
            continue;
        if (centreLineCrossesBox(o, l)) continue;
        o.lastFrame.lightShadows[size_t(i)] = true;
        any = true;
    }
    return any;
}

void updateFaceLightMasks(Object& o, const std::vector<Vec3>& positions, const LightTable& lights, int32_t lightCount) {
    // The face count is held to faceCount (0 when negative), to the complete index triples and to
    // the normals present.
    const size_t faces =
        std::min({size_t(std::max(o.asset.faceCount, 0)), o.asset.faces.size() / 3, o.asset.faceNormals.size()});
    std::vector<uint8_t>& bits = o.lastFrame.faceLights;
    // The array only grows, and added faces start with no bits.
    if (bits.size() < faces) bits.resize(faces, 0);
    const size_t vertexCount = positions.size();
    // Capped at MaxSceneLights so that both the bit and the lightShadows index stay in range.
    for (int32_t i = 0; i < std::min(lightCount, MaxSceneLights); ++i) {
        if (!o.lastFrame.lightShadows[size_t(i)]) continue;
        const uint8_t bit = faceLightBit(i);
        const Vec3& light = lights[size_t(i)];
        for (size_t f = 0; f < faces; ++f) {
            const int32_t a = o.asset.faces[f * 3];
            // A face whose first corner index is out of range keeps its bit unchanged.
            if (a < 0 || size_t(a) >= vertexCount) continue;
            // A dot product of exactly 0 counts as facing, so a light lying in the face's plane
            // sets the bit.
            const bool facing = vec3Dot(o.asset.faceNormals[f], light - positions[size_t(a)]) >= 0.0f;
            // Only this light's bit changes; the bits of other lights are kept.
            bits[f] = facing ? uint8_t(bits[f] | bit) : uint8_t(bits[f] & ~bit);
        }
    }
}
