// Flare intensity over frames, decided by the depth pixel under each light.
#include <cmath>

#include "flares_fixture.h"

using namespace flarestest;

namespace {

struct IntensityCase {
    const char* name;
    Vec3 position;     // eye space; under the orthographic view x, y are window pixels
    bool perspective;  // the perspective view instead (to make projection fail)
    float depth;       // the depth buffer everywhere ...
    int column, row;   // ... except this column or row (-1: none)
    float edgeDepth;
    float start;
    int32_t elapsed;
    int calls;
    float want;
    float tolerance;
};

// Eye z 0 is window depth 0.5; z -1 is depth 1 exactly, z -2 lies beyond the far plane.
const IntensityCase Cases[] = {
    {"clear fades in, 24 frames", {32, 32, 0}, false, 1, -1, -1, 0, 0.0f, 1, 24, 0.96f, 1e-5f},
    {"clear reaches 1 after 25 frames", {32, 32, 0}, false, 1, -1, -1, 0, 0.0f, 1, 25, 1.0f, 0.0f},
    {"clear stays at 1", {32, 32, 0}, false, 1, -1, -1, 0, 1.0f, 1, 3, 1.0f, 0.0f},
    {"covered after 100 frames leaves a rest", {32, 32, 0}, false, 0, -1, -1, 0, 1.0f, 1, 100, 0.0f, 1e-6f},
    {"covered is 0 after 101 frames", {32, 32, 0}, false, 0, -1, -1, 0, 1.0f, 1, 101, 0.0f, 0.0f},
    {"long jump clear clamps to 1", {32, 32, 0}, false, 1, -1, -1, 0, 0.0f, 1000, 1, 1.0f, 0.0f},
    {"long jump covered clamps to 0", {32, 32, 0}, false, 0, -1, -1, 0, 1.0f, 1000, 1, 0.0f, 0.0f},
    {"elapsed 0 keeps a clear light", {32, 32, 0}, false, 1, -1, -1, 0, 0.5f, 0, 10, 0.5f, 0.0f},
    {"elapsed 0 keeps a covered light", {32, 32, 0}, false, 0, -1, -1, 0, 0.5f, 0, 10, 0.5f, 0.0f},
    {"negative elapsed keeps it", {32, 32, 0}, false, 0, -1, -1, 0, 0.5f, -5, 1, 0.5f, 0.0f},
    {"equal depth counts as hidden", {32, 32, -1}, false, 1, -1, -1, 0, 1.0f, 1, 1, 0.99f, 1e-6f},
    {"left of the viewport is clear", {-3, 32, 0}, false, 0, -1, -1, 0, 0.0f, 1, 1, 0.04f, 1e-6f},
    {"right of the viewport is clear", {70, 32, 0}, false, 0, -1, -1, 0, 0.0f, 1, 1, 0.04f, 1e-6f},
    {"above the viewport is clear", {32, 64, 0}, false, 0, -1, -1, 0, 0.0f, 1, 1, 0.04f, 1e-6f},
    {"beyond the far plane is clear", {32, 32, -2}, false, 0, -1, -1, 0, 0.0f, 1, 1, 0.04f, 1e-6f},
    // winX 63.7 rounds to 64, one past the last column: the last column decides.
    {"right edge column covered", {63.7f, 32, 0}, false, 1, 63, -1, 0.0f, 1.0f, 1, 1, 0.99f, 1e-6f},
    {"right edge column clear", {63.7f, 32, 0}, false, 0, 63, -1, 1.0f, 0.0f, 1, 1, 0.04f, 1e-6f},
    {"top edge row covered", {32, 63.6f, 0}, false, 1, -1, 63, 0.0f, 1.0f, 1, 1, 0.99f, 1e-6f},
    {"top edge row clear", {32, 63.6f, 0}, false, 0, -1, 63, 1.0f, 0.0f, 1, 1, 0.04f, 1e-6f},
    // In the eye plane of a perspective view the projection divides by zero.
    {"failed projection counts as hidden", {0, 0, 0}, true, 1, -1, -1, 0, 1.0f, 1, 1, 0.99f, 1e-6f},
};

TEST_F(Flares, IntensityFollowsTheDepthPixelOverFrames) {
    for (const IntensityCase& c : Cases) {
        SCOPED_TRACE(c.name);
        Scene scene = oneLight(c.position, c.start);
        if (c.perspective) {
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluPerspective(60.0, 1.0, 0.1, 100.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
        } else {
            ortho();
        }
        fillDepth(c.depth, c.column, c.row, c.edgeDepth);
        for (int i = 0; i < c.calls; ++i) drawFlares(scene, 1 + i, c.elapsed);
        EXPECT_NEAR(scene.lastFrame.flareIntensity[0], c.want, c.tolerance);
        if (c.tolerance == 0.0f) {
            EXPECT_EQ(scene.lastFrame.flareIntensity[0], c.want);
        }
    }
}

// Each light reads its own pixel: a covered and a clear light in one scene part ways.
TEST_F(Flares, LightsOfOneSceneAreJudgedApart) {
    Scene scene = oneLight({10, 10, 0}, 0.5f);
    Light second = scene.lights[0];
    second.position = {50, 50, 0};
    scene.lights.push_back(second);
    scene.lastFrame.flareIntensity[1] = scene.lastFrame.flareIntensity[0];
    glEnable(GL_SCISSOR_TEST);
    glScissor(40, 40, 24, 24);
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glClearDepth(1.0);
    drawFlares(scene, 1, 1);
    EXPECT_NEAR(scene.lastFrame.flareIntensity[0], 0.54f, 1e-6f);
    EXPECT_NEAR(scene.lastFrame.flareIntensity[1], 0.49f, 1e-6f);
}

// A negative pulse amplitude larger than the glow size: in the trough (frame 1,
// size 0.5 - 0.6) nothing is drawn and the covered light's intensity holds; at the
// crest of the sine's negative half (frame 3, size 0.5) it draws and fades.
TEST_F(Flares, PulseTroughDrawsNothingAndHoldsTheIntensity) {
    Scene scene = oneLight({32, 32, 0}, 1.0f);
    Light& light = scene.lights[0];
    light.glowSize = 0.5f;
    light.pulseAmplitude = -1.0f;
    light.pulseFrequency = 0.5f;
    fillDepth(0.0f);
    const uint32_t before = polygonsDrawn;
    drawFlares(scene, 1, 1);
    EXPECT_EQ(polygonsDrawn, before);
    EXPECT_EQ(scene.lastFrame.flareIntensity[0], 1.0f);
    drawFlares(scene, 3, 1);
    EXPECT_EQ(polygonsDrawn, before + 14u);  // the glow and six streaks, two each
    EXPECT_NEAR(scene.lastFrame.flareIntensity[0], 0.99f, 1e-6f);
}

// Scenes the pass may hand over half-filled draw nothing and change nothing.
TEST_F(Flares, NoCameraOrBadCameraIndexDrawsNothing) {
    Scene noCamera = oneLight({32, 32, 0}, 0.5f);
    noCamera.cameras.clear();
    Scene badIndex = oneLight({32, 32, 0}, 0.5f);
    badIndex.activeCamera = 3;
    Scene negative = oneLight({32, 32, 0}, 0.5f);
    negative.activeCamera = -1;
    const uint32_t before = polygonsDrawn;
    for (Scene* s : {&noCamera, &badIndex, &negative}) {
        drawFlares(*s, 1, 1);
        EXPECT_EQ(s->lastFrame.flareIntensity[0], 0.5f);
    }
    EXPECT_EQ(polygonsDrawn, before);
}

TEST(FlareDepthPixel, StaysInsideTheFrameBuffer) {
    struct Case {
        double win;
        GLint origin, size, want;
    };
    const Case cases[] = {
        {31.4, 0, 64, 31}, {63.49, 0, 64, 63}, {63.5, 0, 64, 63}, {63.99, 0, 64, 63}, {0.0, 0, 64, 0},
        {-0.4, 0, 64, 0},  {10.6, 8, 32, 11},  {39.7, 8, 32, 39}, {1e30, 0, 64, 63},  {-1e30, 0, 64, 0},
        {std::nan(""), 0, 64, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(depthPixel(c.win, c.origin, c.size), c.want) << c.win;
}

}  // namespace
