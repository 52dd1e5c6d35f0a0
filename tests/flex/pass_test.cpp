// The scene pass drives the soft bodies: elapsed frames become the time step, at
// most four frames' worth in twenty iterations, hidden bodies in the first six only.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "flex_fixture.h"
#include "render/scene_pass.h"
#include "test_support.h"

using namespace flextest;

TEST(FlexInThePass, ElapsedFramesBecomeSteps) {
    ensureGlWindow(64, 64);
    struct Case {
        const char* what;
        int32_t frame, previous;
        bool visible;
        int steps;
        float timeStep;
    } cases[] = {
        {"same frame: no step", 7, 7, true, 0, 0},
        {"going back: no step", 3, 7, true, 0, 0},
        {"one frame", 8, 7, true, 20, 0.005f},
        {"ten frames are held to four", 10, 0, true, 20, 0.02f},
        {"hidden: six steps", 9, 7, false, 6, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene drawn;
        drawn.objects = {tetrahedron("BODY", {0, 0, 0})};
        drawn.objects[0].lastFrame.visible = c.visible;
        drawn.ambientOn = false;
        // The copy is taken before drawing, so both start from the same state.
        Scene stepped = drawn;
        renderScene(drawn, c.frame, c.previous);
        for (int k = 0; k < c.steps; ++k) flexStep(stepped, 0, 1, c.timeStep, FlexRungeKutta);
        EXPECT_TRUE(samePoints(drawn.objects[0].derived.flexBody.live.points, stepped.objects[0].derived.flexBody.live.points));
        // With no step, the drawn body must still sit exactly where a freshly built tetrahedron
        // starts.
        if (c.steps == 0) {
            const Object fresh = tetrahedron("X", {0, 0, 0});
            EXPECT_TRUE(samePoints(drawn.objects[0].derived.flexBody.live.points, fresh.derived.flexBody.live.points));
        }
    }
    // Checked once, after every case has drawn.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
