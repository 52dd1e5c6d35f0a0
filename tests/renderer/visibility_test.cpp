// The bounding-box test: objects beside, across or behind the view, and the draw
// counters that only count what was drawn.
#include "render/stats.h"
#include "renderer_fixture.h"

namespace rendertest {
namespace {

TEST_F(RendererTest, BoxTestDecidesDrawingAndCounting) {
    struct Case {
        const char* name;
        Vec3 offset;  // from the camera
        bool frustumTest;
        bool visible;
    } cases[] = {
        {"ahead", {0, 0, -4}, true, true},
        {"far to the right", {30, 0, -4}, true, false},
        {"above", {0, 30, -4}, true, false},
        {"behind the camera", {0, 0, 6}, true, false},
        {"beyond the far plane", {0, 0, -80}, true, false},
        // Corners on both sides of the view but no triangle inside it.
        {"straddling", {0, 0, -0.5f}, true, true},
        {"aside without the test", {30, 0, -4}, false, true},
    };
    Scene scene;
    for (const Case& c : cases) {
        Object o = quadObject(true);
        o.derived.frustumTest = c.frustumTest;
        const uint32_t objects = objectsDrawn, polygons = polygonsDrawn;
        Matrix4 modelview = currentModelview();
        matrixTranslate(modelview, c.offset.x, c.offset.y, c.offset.z);
        if (std::string(c.name) == "straddling") matrixScale(modelview, 20, 20, 1);
        drawUnder(o, scene, modelview);
        EXPECT_EQ(o.lastFrame.visible, c.visible) << c.name;
        EXPECT_EQ(objectsDrawn - objects, c.visible ? 1u : 0u) << c.name;
        EXPECT_EQ(polygonsDrawn - polygons, c.visible ? 12u : 0u) << c.name;
        if (c.frustumTest && c.visible) {
            EXPECT_GE(o.lastFrame.screenFactor, 0.25f) << c.name;
            EXPECT_LE(o.lastFrame.screenFactor, 1.0f) << c.name;
        }
    }
}

TEST_F(RendererTest, CornersAreMeasuredFromTheViewportCentre) {
    Scene scene;
    Object o = quadObject(true);
    o.derived.frustumTest = true;
    drawAhead(o, scene);
    // Corner 7 is (1, 1, 0): up and right of the centre, the mirror of corner 1, (-1, -1, 0).
    EXPECT_GT(o.lastFrame.cornerScreen[7].x, 10.0f);
    EXPECT_GT(o.lastFrame.cornerScreen[7].y, 10.0f);
    EXPECT_NEAR(o.lastFrame.cornerScreen[1].x, -o.lastFrame.cornerScreen[7].x, 1e-3f);
    EXPECT_NEAR(o.lastFrame.cornerScreen[1].y, -o.lastFrame.cornerScreen[7].y, 1e-3f);
    EXPECT_GT(o.lastFrame.cornerScreen[7].z, 0.0f);
    EXPECT_LT(o.lastFrame.cornerScreen[7].z, 1.0f);
    // The product of the eight depths, each below 1.
    EXPECT_GT(o.lastFrame.screenFactor, 0.25f);
    EXPECT_LT(o.lastFrame.screenFactor, 1.0f);
}

TEST_F(RendererTest, DummiesAndBrokenMeshesDrawNothing) {
    Scene scene;
    Object dummy = quadObject();
    dummy.asset.isDummy = true;
    Object broken = quadObject();
    broken.asset.faceCount = 40;  // more faces than the index array holds
    const uint32_t objects = objectsDrawn;
    drawAhead(dummy, scene);
    drawAhead(broken, scene);
    EXPECT_EQ(objectsDrawn, objects);
    EXPECT_EQ(pixel(W / 2, H / 2), (Rgba{0, 0, 0, 255}));
}

}  // namespace
}  // namespace rendertest
