// Which lights throw a caster's shadow, and the light bits of its faces: the box tests
// on hand-made projected corners, and the face masks as a table.
#include "shadow_fixture.h"

namespace shadowtest {
namespace {

// Projected corners of an axis-aligned screen box (window pixels from the centre, depth).
std::array<Vec3, 8> screenBox(Vec3 lo, Vec3 hi) { return boxCorners(lo, hi); }

// Gives each listed screen position its own light slot, in list order, and counts it in
// lightCount. Every light starts off screen; a caller that needs an on-screen light sets the flag
// afterwards.
FrameView lightsAt(std::initializer_list<Vec3> screen) {
    FrameView view;
    for (const Vec3& p : screen) {
        PlacedLight& l = view.lights[size_t(view.lightCount++)];
        l.screenPosition = p;
        l.onScreen = false;
    }
    return view;
}

// For each case, decideShadowLights looks at the caster's projected box against the light's screen
// position and depth, then writes one shadow flag per light slot.
TEST(ShadowLights, VisibleCasterTable) {
    struct Case {
        const char* what;
        bool frustumTest;
        Vec3 lo, hi;
        Vec3 light;
        bool casts;
    };
    const Case cases[] = {
        {"off to the side of the centre line", true, {10, 10, 0.5f}, {30, 30, 0.6f}, {-40, 0, 0.4f}, true},
        {"between the centre and the light", true, {10, -5, 0.2f}, {20, 5, 0.3f}, {60, 0, 0.9f}, false},
        {"beyond the light", true, {10, -5, 0.95f}, {20, 5, 0.97f}, {60, 0, 0.5f}, true},
        {"across the centre, in front of the near plane", true, {-20, -20, 0.3f}, {20, 20, 0.4f}, {300, 300, 0.1f},
         true},
        {"across the centre and behind the near plane", true, {-20, -20, -0.1f}, {20, 20, 0.4f}, {300, 300, 0.1f},
         false},
        {"across x only, behind the near plane", true, {-20, 5, -0.1f}, {20, 20, 0.4f}, {-300, -300, 0.1f}, true},
        {"no frustum test", false, {-20, -20, -0.1f}, {20, 20, 0.4f}, {15, 0, 0.5f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object o;
        o.derived.frustumTest = c.frustumTest;
        o.lastFrame.cornerScreen = screenBox(c.lo, c.hi);
        // The flags are prefilled with the opposite of the expected answer, so a flag the call
        // never writes fails the check.
        o.lastFrame.lightShadows.fill(!c.casts);
        // The same light goes in twice, so slots 0 and 1 must agree. Slot 5 then lies past
        // lightCount 2.
        const FrameView view = lightsAt({c.light, c.light});
        decideShadowLights(o, view);
        EXPECT_EQ(o.lastFrame.lightShadows[0], c.casts);
        EXPECT_EQ(o.lastFrame.lightShadows[1], c.casts);
        // Lights the view does not hold throw nothing, unless every light is taken.
        EXPECT_EQ(o.lastFrame.lightShadows[5], !c.frustumTest);
    }
}

// offscreenCasterNeeded reports whether an off-screen caster must be kept for its shadow, and it
// mirrors that answer into lightShadows[0].
TEST(ShadowLights, OffscreenCasterTable) {
    struct Case {
        const char* what;
        Vec3 lo, hi;
        Vec3 light;
        bool lightOnScreen;
        bool needed;
    };
    const Case cases[] = {
        {"light and box off to the left", {-90, -5, 0.5f}, {-70, 5, 0.6f}, {-200, 0, 0.4f}, false, true},
        {"light on screen", {-90, -5, 0.5f}, {-70, 5, 0.6f}, {-20, 0, 0.4f}, true, false},
        {"box on the far side of the centre", {70, -5, 0.5f}, {90, 5, 0.6f}, {-200, 0, 0.4f}, false, false},
        {"box at right angles to the light", {-5, 70, 0.5f}, {5, 90, 0.6f}, {-200, 0, 0.4f}, false, true},
        {"box farther out than the light", {-300, -5, 0.5f}, {-250, 5, 0.6f}, {-200, 0, 0.4f}, false, false},
        {"box between the centre and the light", {-90, -5, 0.1f}, {-70, 5, 0.2f}, {-200, 0, 0.375f}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Object o;
        o.derived.frustumTest = true;
        o.lastFrame.cornerScreen = screenBox(c.lo, c.hi);
        // Every flag is prefilled true, so the false expected for slot 1 shows the call clears
        // lights beyond lightCount 1.
        o.lastFrame.lightShadows.fill(true);
        FrameView view = lightsAt({c.light});
        view.lights[0].onScreen = c.lightOnScreen;
        EXPECT_EQ(offscreenCasterNeeded(o, view), c.needed);
        EXPECT_EQ(o.lastFrame.lightShadows[0], c.needed);
        EXPECT_FALSE(o.lastFrame.lightShadows[1]);
    }
}

TEST(ShadowLights, FaceMaskTable) {
    // Face 0 looks along +z from the origin, face 1 along -z. The light bits live
    // beside the file's face flags, which stay as loaded.
    Object o;
    o.asset.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    o.asset.faces = {0, 1, 2, 0, 2, 1};
    o.asset.faceCount = 2;
    o.asset.vertexCount = 3;
    o.asset.faceNormals = {{0, 0, 2}, {0, 0, -2}};
    // These flags are compared unchanged after every case, which shows the light bits are stored
    // apart from them.
    o.asset.faceFlags = {0x0005, 0x0007};
    struct Case {
        const char* what;
        int light;
        Vec3 position;
        bool shadowFlag;
        uint8_t before0, before1;
        uint8_t after0, after1;
    };
    // Bit n of a face's byte stands for light n. The bit is set when the light lies on the side
    // the face normal points to, or in its plane, and cleared otherwise. For example, light 3 in
    // front of face 0 turns 0xA1 into 0xA1 | 0x08 = 0xA9, and turns face 1's 0xA9 back into 0xA1.
    const Case cases[] = {
        {"light 0 in front of face 0", 0, {0, 0, 5}, true, 0x00, 0x01, 0x01, 0x00},
        {"light 0 behind face 0", 0, {0, 0, -5}, true, 0x01, 0x00, 0x00, 0x01},
        {"light 0 in the plane faces both", 0, {5, 5, 0}, true, 0x00, 0x00, 0x01, 0x01},
        {"light 7 is bit 7", 7, {0, 0, 5}, true, 0x7F, 0xFF, 0xFF, 0x7F},
        {"light 3 is bit 3, others kept", 3, {0, 0, 5}, true, 0xA1, 0xA9, 0xA9, 0xA1},
        {"light without a shadow is left alone", 2, {0, 0, 5}, false, 0x00, 0x04, 0x00, 0x04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The object is reused across cases, so both bytes are reset to the case's starting
        // values.
        o.lastFrame.faceLights = {c.before0, c.before1};
        // Only the case's light throws a shadow. Every other light's bit must be kept, even though
        // those lights sit at the origin in the zeroed table.
        o.lastFrame.lightShadows.fill(false);
        o.lastFrame.lightShadows[size_t(c.light)] = c.shadowFlag;
        LightTable lights{};
        lights[size_t(c.light)] = c.position;
        updateFaceLightMasks(o, o.asset.vertices, lights, MaxSceneLights);
        EXPECT_EQ(o.lastFrame.faceLights[0], c.after0);
        EXPECT_EQ(o.lastFrame.faceLights[1], c.after1);
        EXPECT_EQ(o.asset.faceFlags, (std::vector<uint16_t>{0x0005, 0x0007}));
    }
    // Lights the scene does not have are not looked at; a fresh object gets its bits.
    o.lastFrame.faceLights.clear();
    o.lastFrame.lightShadows.fill(true);
    LightTable lights{};
    lights.fill(Vec3{0, 0, 5});
    // Only lights 0 and 1 are considered, although all eight throw shadows and face 0. The emptied
    // faceLights is rebuilt with one byte per face, so face 0 gets 0x03 and the away-facing face 1
    // gets 0x00.
    updateFaceLightMasks(o, o.asset.vertices, lights, 2);
    ASSERT_EQ(o.lastFrame.faceLights.size(), 2u);
    EXPECT_EQ(o.lastFrame.faceLights[0], 0x03);
    EXPECT_EQ(o.lastFrame.faceLights[1], 0x00);
}

}  // namespace
}  // namespace shadowtest
