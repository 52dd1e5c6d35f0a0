// The interpreter's walk and the GL commands, checked on the real renderer.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "core/graphics.h"
#include "script_builders.h"
#include "test_support.h"
#include "textures/material.h"
#include "timeline/gl_commands.h"
#include "timeline/interpreter.h"

namespace {
// The window is 640 x 480, so the viewport and pixel probes below split it at 320 and 240.
constexpr int W = 640, H = 480;

// One picture at `frame` after `previous` in the test window, with silence.
FrameInputs frameAt(int32_t frame, int32_t previous) { return FrameInputs{frame, previous, W, H, nullptr}; }

// A defaults to 1, so the polygon covers whatever is under it unless blending is switched on
// first.
Effect poly(float r, float g, float b, float a = 1) {
    return effect("GL", "FULLSCREENPOLY", {num("R", r), num("G", g), num("B", b), num("A", a)});
}
Effect state(const char* name, float value) { return effect("GL", "STATE", {txt("NAME", name), num("VALUE", value)}); }
Effect viewport(float x, float y, float dx, float dy) {
    return effect("GL", "VIEWPORT", {num("X", x), num("Y", y), num("DX", dx), num("DY", dy)});
}

// readBackBuffer gives three bytes per pixel (the stipple test steps by 3), and only those three
// are kept.
std::array<uint8_t, 3> pixel(int x, int y) {
    auto p = readBackBuffer(x, y, 1, 1);
    return {p[0], p[1], p[2]};
}

using RGB = std::array<uint8_t, 3>;
}  // namespace

// Each test resets the settings records and the GL state that handlers change, and clears to
// black, so blend, stencil or stipple state left by one test cannot colour another.
class Interpreter : public ::testing::Test {
protected:
    TimelineScript script;
    void SetUp() override {
        ensureGlWindow(W, H);
        LauncherSettings = LauncherSettingsRecord{};
        GlCaps = GlCapsRecord{};
        GlCaps.maxTextureSize = 2048;
        glViewport(0, 0, W, H);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_POLYGON_STIPPLE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        script = TimelineScript{};
        script.endFrame = 1000;
        // STIPPLE -1 replaces StipplePattern for good, so without this reset a test would start
        // from whatever pattern an earlier test left.
        resetStipplePattern();
    }
    // A negative previous means "same as frame". Passing true asks for the end-of-pass reset, and
    // the main layer range is used.
    void run(int32_t frame, int32_t previous = -1) {
        runTimeline(script, frameAt(frame, previous < 0 ? frame : previous), true, FirstMainLayer, LastMainLayer);
    }
};

// Track a starts at 100 with offset 30 and speed 2, so frame 110 gives 30 + 2 x 10 = 50. Track b's
// offset of -50 holds local time at 0 up to frame 150, so 151 gives 1; frame 20, before the start,
// also gives 0.
TEST(TrackTime, LocalTimeWithSpeedOffsetAndNegativeTimes) {
    Track a = trackOn(0, 100, 200, {});
    a.speed = 2;
    a.timeOffset = 30;
    EXPECT_EQ(trackLocalTime(a, 100), 30);
    EXPECT_EQ(trackLocalTime(a, 110), 50);
    Track b = trackOn(0, 100, 200, {});
    b.speed = 1;
    b.timeOffset = -50;
    EXPECT_EQ(trackLocalTime(b, 100), 0);
    EXPECT_EQ(trackLocalTime(b, 150), 0);
    EXPECT_EQ(trackLocalTime(b, 151), 1);
    EXPECT_EQ(trackLocalTime(b, 20), 0);
}

// Layer 3 is drawn after layer 1, so red wins. Within layer 2 the later track in the list draws
// last, so blue wins.
TEST_F(Interpreter, LayersDrawBottomUpAndFileOrderWithinALayer) {
    script.tracks = {trackOn(3, 0, 100, {poly(1, 0, 0)}), trackOn(1, 0, 100, {poly(0, 1, 0)})};
    run(10);
    EXPECT_EQ(pixel(10, 10), (RGB{255, 0, 0}));
    script.tracks = {trackOn(2, 0, 100, {poly(1, 0, 0)}), trackOn(2, 0, 100, {poly(0, 0, 1)})};
    run(10);
    EXPECT_EQ(pixel(10, 10), (RGB{0, 0, 255}));
}

// A track starting at 100 with length 20 is live on frames 100 through 120 inclusive. Only the
// white track on layer 1 can make the red channel 255.
TEST_F(Interpreter, TrackIsActiveFromStartThroughStartPlusLength) {
    script.tracks = {trackOn(0, 100, 20, {poly(0, 0, 0)}), trackOn(1, 100, 20, {poly(1, 1, 1)})};
    struct Case {
        int32_t frame;
        bool drawn;
    } cases[] = {{99, false}, {100, true}, {120, true}, {121, false}};
    for (auto c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        run(c.frame);
        EXPECT_EQ(pixel(5, 5)[0], c.drawn ? 255 : 0) << "frame " << c.frame;
    }
    // A disabled track is skipped even inside its time span.
    script.tracks[1].enabled = false;
    run(110);
    EXPECT_EQ(pixel(5, 5)[0], 0);
}

// With endFrame 1000, frame 1001 returns before any handler or the reset runs, so blend stays on.
// Frame 1000 is still drawn.
TEST_F(Interpreter, FrameBeyondTheEndDrawsNothingAndTouchesNoState) {
    script.tracks = {trackOn(0, 0, 5000, {poly(1, 1, 1)})};
    glEnable(GL_BLEND);
    run(1001);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(pixel(5, 5), (RGB{0, 0, 0}));
    run(1000);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));  // the end-of-pass reset ran
    EXPECT_EQ(pixel(5, 5), (RGB{255, 255, 255}));
}

// The unknown type, the unknown command, FOG without a NAME and the unlisted Q all pass without
// effect. The red result shows that the absent G and B read as 0.
TEST_F(Interpreter, UnknownTypesAndCommandsAreInert) {
    // SCENE3D FOG is a command whose handler may not be built; without a NAME it acts on nothing.
    script.tracks = {trackOn(0, 0, 100, {effect("GL", "NOPE", {}), effect("XX", "FULLSCREENPOLY", {}),
                                       effect("SCENE3D", "FOG", {}),
                                       effect("GL", "FULLSCREENPOLY", {num("R", 1), num("A", 1), num("Q", 1)})})};
    run(1);
    EXPECT_EQ(pixel(5, 5), (RGB{255, 0, 0}));
}

// The second polygon blends with BLENDFUNC 0 at alpha 0.5 over blue, giving about 0.5 x 255 in
// both red and blue. The colour set before the pass comes back afterwards, and the polygon leaves
// depth test and texturing on and lighting off.
TEST_F(Interpreter, FullScreenPolyBlendsAndRestoresColourAndState) {
    script.tracks = {trackOn(0, 0, 100,
                           {poly(0, 0, 1), state("BLEND", 1), state("BLENDFUNC", 0), poly(1, 0, 0, 0.5f),
                            effect("GL", "CLEARCOLOR", {num("R", 0.5f), num("G", 0.25f), num("B", 1), num("A", 1)})})};
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    // Without the reset, the state left by the handlers is what the queries below read.
    runTimeline(script, frameAt(1, 1), false, FirstMainLayer, LastMainLayer);  // no end-of-pass reset
    RGB p = pixel(W / 2, H / 2);
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_EQ(p[1], 0);
    EXPECT_NEAR(p[2], 127, 1);
    GLfloat c[4], clear[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[1], 0.2f);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_FLOAT_EQ(clear[0], 0.5f);
    EXPECT_FLOAT_EQ(clear[1], 0.25f);
    EXPECT_NEAR(p[0], 128, 1);  // CLEARCOLOR did not clear
}

// For DEPTHFUNC the sign of VALUE picks the function (7 acts like 1). For BLENDFUNC, 0.4 acts like
// 0 and 5 like 4.
TEST_F(Interpreter, StateTable) {
    struct Case {
        const char* name;
        float value;
        GLenum query;
        GLint expected;
    } cases[] = {
        {"DEPTHFUNC", -1, GL_DEPTH_FUNC, GL_LEQUAL},     {"DEPTHFUNC", 0, GL_DEPTH_FUNC, GL_ALWAYS},
        {"DEPTHFUNC", 1, GL_DEPTH_FUNC, GL_GEQUAL},      {"DEPTHFUNC", 7, GL_DEPTH_FUNC, GL_GEQUAL},
        {"BLENDFUNC", 0, GL_BLEND_DST, GL_ONE_MINUS_SRC_ALPHA}, {"BLENDFUNC", 1, GL_BLEND_DST, GL_ONE},
        {"BLENDFUNC", 2, GL_BLEND_SRC, GL_ONE},          {"BLENDFUNC", 3, GL_BLEND_SRC, GL_DST_COLOR},
        {"BLENDFUNC", 4, GL_BLEND_DST, GL_SRC_COLOR},    {"BLENDFUNC", 5, GL_BLEND_DST, GL_SRC_COLOR},
        {"BLENDFUNC", 0.4f, GL_BLEND_DST, GL_ONE_MINUS_SRC_ALPHA},
    };
    // Each case runs alone with no reset, so the GL value read is the one its STATE set.
    for (auto c : cases) {
        script.tracks = {trackOn(0, 0, 10, {state(c.name, c.value)})};
        runTimeline(script, frameAt(1, 1), false, FirstMainLayer, LastMainLayer);
        GLint v;
        glGetIntegerv(c.query, &v);
        EXPECT_EQ(v, c.expected) << c.name << " " << c.value;
    }
    script.tracks = {trackOn(0, 0, 10, {state("BLEND", 1), state("ALPHA", 0.3f)})};
    runTimeline(script, frameAt(1, 1), false, FirstMainLayer, LastMainLayer);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[3], 0.3f);
}

// The depth buffer is cleared to 1.0 by hand, then the clear depth is set to 0.25. A handler clear
// therefore shows 0.25, while an untouched buffer stays at 1.0. VALUE 0 clears nothing and the red
// polygon survives; 3 clears both colour (to green) and depth.
TEST_F(Interpreter, StateClearUsesTheBitsOfTheValue) {
    glClearColor(0, 1, 0, 1);
    glClearDepth(0.25);
    for (float value : {0.0f, 3.0f}) {
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
        glClearDepth(0.25);
        script.tracks = {trackOn(0, 0, 10, {poly(1, 0, 0), state("CLEAR", value)})};
        runTimeline(script, frameAt(1, 1), false, FirstMainLayer, LastMainLayer);
        GLfloat depth = 0;
        glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        if (value == 0) {
            EXPECT_EQ(pixel(3, 3), (RGB{255, 0, 0}));
            EXPECT_FLOAT_EQ(depth, 1.0f);
        } else {
            EXPECT_EQ(pixel(3, 3), (RGB{0, 255, 0}));
            EXPECT_NEAR(depth, 0.25f, 1e-3);
        }
    }
    // The window and its GL state outlive the test, so the clear depth goes back to its default.
    glClearDepth(1.0);
}

// CLEAR 7, then STENCIL 0, marks the mask with a white polygon in the left half, inset by 10
// pixels. The mask pass writes no colour, since the right half stays black. STENCIL 1 then lets
// the red polygon through only inside the mask, and STENCIL -1 turns the test off and gives the
// colour writes back.
TEST_F(Interpreter, StencilMaskLimitsDrawing) {
    script.tracks = {trackOn(0, 0, 10,
                           {state("CLEAR", 7), state("STENCIL", 0), viewport(10, 10, W / 2 - 10, H - 20),
                            poly(1, 1, 1), viewport(0, 0, 0, 0), state("STENCIL", 1), poly(1, 0, 0),
                            state("STENCIL", -1)})};
    run(1);
    EXPECT_EQ(pixel(100, 100), (RGB{255, 0, 0}));
    EXPECT_EQ(pixel(W - 50, 100), (RGB{0, 0, 0}));  // outside the mask
    EXPECT_EQ(pixel(5, 5), (RGB{0, 0, 0}));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
}

// STIPPLE 1 draws through the starting pattern, STIPPLE -1 swaps in a random one, and a later
// STIPPLE 1 uses that stored random pattern.
TEST_F(Interpreter, StippleShowsTheFlyThenAPermanentRandomPattern) {
    uint8_t fly[128];
    std::copy(std::begin(StipplePattern), std::end(StipplePattern), fly);
    script.tracks = {trackOn(0, 0, 10, {state("STIPPLE", 1), poly(1, 1, 1), state("STIPPLE", 0)})};
    run(1);
    auto px = readBackBuffer(0, 0, 32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Each 32-pixel row takes 4 bytes, high bit first. For example, x 9 at y 2 is byte 9
            // under mask 0x40.
            bool bit = fly[y * 4 + x / 8] & (0x80 >> (x % 8));
            ASSERT_EQ(px[(y * 32 + x) * 3] == 255, bit) << x << "," << y;
        }
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));

    script.tracks = {trackOn(0, 0, 10, {state("STIPPLE", -1), state("STIPPLE", 0)})};
    run(1);
    EXPECT_FALSE(std::equal(std::begin(fly), std::end(fly), StipplePattern));
    uint8_t random[128];
    std::copy(std::begin(StipplePattern), std::end(StipplePattern), random);
    script.tracks = {trackOn(0, 0, 10, {state("STIPPLE", 1)})};
    run(2);
    GLubyte current[128];
    glGetPolygonStipple(current);
    EXPECT_TRUE(std::equal(std::begin(random), std::end(random), current));
    glDisable(GL_POLYGON_STIPPLE);
}

// Negative values are fractions of the window. -0.5 on all four gives x 320, y 240, width 320 and
// height 240, which is the upper right quarter.
TEST_F(Interpreter, ViewportFractionsLimitsAndRestore) {
    GLint vp[4];
    script.tracks = {trackOn(0, 0, 10, {viewport(-0.5f, -0.5f, -0.5f, -0.5f)})};
    runTimeline(script, frameAt(1, 1), true, FirstMainLayer, LastMainLayer);
    // The end of the main pass gives the full viewport back.
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], W);
    // Inside the pass the polygon covers only the upper right quarter.
    script.tracks = {trackOn(0, 0, 10, {viewport(-0.5f, -0.5f, -0.5f, -0.5f), poly(1, 0, 0)})};
    run(1);
    EXPECT_EQ(pixel(330, 250), (RGB{255, 0, 0}));
    EXPECT_EQ(pixel(310, 230), (RGB{0, 0, 0}));
    glClear(GL_COLOR_BUFFER_BIT);
    // A zero-size VIEWPORT gives the whole window back within the same pass.
    script.tracks = {trackOn(0, 0, 10, {viewport(-0.5f, -0.5f, -0.5f, -0.5f), viewport(0, 0, 0, 0), poly(0, 1, 0)})};
    run(1);
    EXPECT_EQ(pixel(5, 5), (RGB{0, 255, 0}));

    // With maxTextureSize 512, a width of 1000 is cut to 512, so column 511 is blue and 513 is
    // not.
    GlCaps.maxTextureSize = 512;
    glClear(GL_COLOR_BUFFER_BIT);
    script.tracks = {trackOn(0, 0, 10, {viewport(0, 0, 1000, 100), poly(0, 0, 1)})};
    run(1);
    EXPECT_EQ(pixel(511, 50), (RGB{0, 0, 255}));
    EXPECT_EQ(pixel(513, 50), (RGB{0, 0, 0}));
    // Outside the main pass VIEWPORT does nothing.
    runTimeline(script, frameAt(1, 1), false, FirstMainLayer, LastMainLayer);
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], W);
}

// SHOT sits second, after a material with texture 0, so GRAB must find its target by name and not
// take the first entry.
class Grab : public Interpreter {
protected:
    GLuint texture = 0;
    void SetUp() override {
        Interpreter::SetUp();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        std::vector<uint8_t> black(64 * 64 * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
        MaterialList.clear();
        MaterialList.push_back({"OTHER", false, 0});
        MaterialList.push_back({"SHOT", false, static_cast<int32_t>(texture)});
    }
    void TearDown() override {
        MaterialList.clear();
        glDeleteTextures(1, &texture);
    }
    // Level 0 is read back whole as RGBA; pack alignment 1 keeps the byte offset formula exact.
    RGB texel(int x, int y) {
        std::vector<uint8_t> px(64 * 64 * 4);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        const uint8_t* p = &px[(y * 64 + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // X and Y give the 64 x 64 copy size. RANGE1 and RANGE2 are the layers a nested render at
    // TIMEPOS draws.
    Effect grab(float timePos, float range1 = 0, float range2 = 0) {
        return effect("GL", "GRAB", {txt("NAME", "SHOT"), num("X", 64), num("Y", 64), num("TIMEPOS", timePos),
                                     num("RANGE1", range1), num("RANGE2", range2)});
    }
};

// TIMEPOS -1 copies the current screen: the red 64 x 64 corner lands in the texture.
TEST_F(Grab, CopiesTheScreenIntoTheMaterialTexture) {
    script.tracks = {trackOn(0, 0, 10, {viewport(0, 0, 64, 64), poly(1, 0, 0), grab(-1), poly(0, 0, 1)})};
    run(1);
    EXPECT_EQ(texel(10, 10), (RGB{255, 0, 0}));
    // The grab gave the viewport back, so the blue polygon covers the window.
    EXPECT_EQ(pixel(W - 5, H - 5), (RGB{0, 0, 255}));
}

// The green track on layer 10 starts at 750 with length 0, so it exists only at frame 750. A green
// texel shows that TIMEPOS 12.5 rendered that frame. TIMEPOS is then set to 0, so frame 101 does
// not render it again, and magenta never appears.
TEST_F(Grab, TimePosRendersThatMomentOnceAndKeepsIt) {
    Effect g = grab(12.5f, 10, 10);
    script.tracks = {trackOn(0, 100, 900, {g}), trackOn(10, 750, 0, {poly(0, 1, 0)})};
    run(100);
    EXPECT_EQ(texel(5, 5), (RGB{0, 255, 0}));
    EXPECT_EQ(script.tracks[0].effects[0].params[3].constant, 0.0f);
    // Later frames do not render it again.
    script.tracks[1].effects[0] = poly(1, 0, 1);
    run(101);
    EXPECT_EQ(texel(5, 5), (RGB{0, 255, 0}));
}

// When TIMEPOS lands past the end, it is kept at 100 and the current frame's layer 10 is grabbed
// each frame, so the colour follows the polygon.
TEST_F(Grab, TimePosPastTheEndRerendersTheCurrentFrameEveryFrame) {
    script.tracks = {trackOn(0, 0, 900, {grab(100.0f, 10, 10)}), trackOn(10, 0, 900, {poly(1, 1, 0)})};
    run(5);
    EXPECT_EQ(texel(5, 5), (RGB{255, 255, 0}));
    EXPECT_EQ(script.tracks[0].effects[0].params[3].constant, 100.0f);
    script.tracks[1].effects[0] = poly(0, 1, 1);
    run(6);
    EXPECT_EQ(texel(5, 5), (RGB{0, 255, 255}));
}

// With NAME naming no material, the texture stays black, yet the viewport is still given back.
TEST_F(Grab, UnknownMaterialSkipsOnlyTheCopy) {
    Effect g = grab(-1);
    g.params[0].text = "NOPE";
    script.tracks = {trackOn(0, 0, 10, {viewport(0, 0, 64, 64), poly(1, 0, 0), g, poly(0, 0, 1)})};
    run(1);
    EXPECT_EQ(texel(10, 10), (RGB{0, 0, 0}));
    EXPECT_EQ(pixel(W - 5, H - 5), (RGB{0, 0, 255}));
}
