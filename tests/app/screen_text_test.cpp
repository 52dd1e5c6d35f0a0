// Screen text, the overlay's lines and frame rates, and the loading screen's squares.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app/gl_setup.h"
#include "app/loading.h"
#include "app/screen_text.h"
#include "app/shell.h"
#include "core/graphics.h"
#include "render/stats.h"
#include "test_support.h"
#include "timeline/script.h"

// Each call counts one frame. The window closes only when more than 1000 ms have passed. At 6000
// ms exactly 1000 have passed, so it stays open with 58 frames; at 6001 the count reaches 59, and
// 59 / 1.001 s gives 58.94, after which the start time and count reset.
TEST(Overlay, FpsWindowClosesOnlyAfterMoreThanOneSecond) {
    resetShellState();
    FpsWindowStartMs = 5000;
    FpsWindowCount = 57;
    EXPECT_EQ(updateFpsWindow(6000), "thinking!");  // exactly 1000 ms: still open
    EXPECT_EQ(FpsWindowCount, 58);
    EXPECT_EQ(updateFpsWindow(6001), "58.94");  // 59 frames in 1001 ms
    EXPECT_EQ(FpsWindowStartMs, 6001);
    EXPECT_EQ(FpsWindowCount, 0);
    EXPECT_EQ(updateFpsWindow(6500), "58.94");  // the text holds until the next window closes
}

// At the loop start, with no frames counted, the text is "thinking!". Otherwise it is the frames
// divided by the seconds since the loop start: 120 frames over 2000 ms gives 60.00.
TEST(Overlay, AverageRateThinksAtTheLoopStart) {
    EXPECT_EQ(averageFpsText(0, 1500, 1500), "thinking!");
    EXPECT_EQ(averageFpsText(120, 3500, 1500), "60.00");
    EXPECT_EQ(averageFpsText(59, 2500, 1500), "59.00");
}

TEST(Overlay, LinesJoinLabelsAndNumbersAndResetCounters) {
    resetShellState();
    MainScript = TimelineScript{};
    MainScript.startFrame = 90;  // loop start 1500 ms
    MusicLengthMs = 180000;
    GlCaps.maxTextureSize = 2048;
    ScenesLoaded = 3;
    polygonsDrawn = 1234;
    particleSystemsDrawn = 2;
    // The largest unsigned 32-bit count is printed as -1 on its line.
    objectsDrawn = 4294967295u;  // wrapped counter
    FramesSinceLoopStart = 0;
    FpsWindowStartMs = 1500;
    OverlayLine lines[8];
    overlayLines(1500, lines);
    const char* expected[8] = {"time1500/180000", "scenes3", "maxtexsize2048", "objpolys1234",
                               "parsys2",         "objs-1",  "avfpsthinking!", "fpsthinking!"};
    // The first six lines step down by 0.04 from 0.29. The average rate sits at 0.01, below the
    // current rate at 0.05.
    const float ys[8] = {0.29f, 0.25f, 0.21f, 0.17f, 0.13f, 0.09f, 0.01f, 0.05f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(lines[i].text, expected[i]);
        EXPECT_FLOAT_EQ(lines[i].y, ys[i]);
    }
    // Building the overlay lines also zeroes the per-frame draw counters.
    EXPECT_EQ(polygonsDrawn, 0u);
    EXPECT_EQ(particleSystemsDrawn, 0u);
    EXPECT_EQ(objectsDrawn, 0u);
    // The scene count is set back to zero for the tests that follow.
    ScenesLoaded = 0;
}

// Both stroke and bitmap text must give back lighting, texturing, colour, matrix mode and matrices
// as they found them.
TEST(ScreenText, LeavesLightingTexturingColourAndMatricesAsFound) {
    ensureGlWindow(320, 240);
    for (bool stroke : {true, false}) {
        glEnable(GL_LIGHTING);
        glEnable(GL_TEXTURE_2D);
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        glMatrixMode(GL_TEXTURE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(1, 2, 3);
        DrawScreenText("Hello", 0.1f, 0.5f, 0.001f, 0.001f, 1, 0, 0, stroke);
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        GLfloat c[4], m[16];
        glGetFloatv(GL_CURRENT_COLOR, c);
        EXPECT_FLOAT_EQ(c[0], 0.25f);
        EXPECT_FLOAT_EQ(c[2], 0.75f);
        GLint mode;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_MODELVIEW);
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        // m[12] and m[14] are the x and z of the earlier translation, so the modelview matrix was
        // restored rather than left as the text's own.
        EXPECT_FLOAT_EQ(m[12], 1);
        EXPECT_FLOAT_EQ(m[14], 3);
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        EXPECT_FLOAT_EQ(m[0], 1);
    }
    // Lighting is turned off so later tests in this process do not inherit it.
    glDisable(GL_LIGHTING);
}

TEST(ScreenText, StrokeTextDrawsInItsColour) {
    ensureGlWindow(320, 240);
    glViewport(0, 0, 320, 240);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The wider lines make the strokes cover enough pixels to pass the green-count threshold.
    glLineWidth(3);
    DrawScreenText("MMMM", 0.1f, 0.4f, 0.002f, 0.002f, 0, 1, 0, true);
    glLineWidth(1);
    auto px = readBackBuffer(0, 0, 320, 240);
    int green = 0, other = 0;
    for (size_t i = 0; i < px.size(); i += 3) {
        // A pixel counts as green only when green is strong and red and blue are faint; the other
        // tally is kept but not checked.
        if (px[i + 1] > 128 && px[i] < 50 && px[i + 2] < 50) ++green;
        else if (px[i] || px[i + 1] || px[i + 2]) ++other;
    }
    EXPECT_GT(green, 200);
    // Nothing below the baseline at y = 0.4 x 240 (M has no descender).
    auto below = readBackBuffer(0, 0, 320, 90);
    for (uint8_t v : below) ASSERT_EQ(v, 0);
}

// Counts the squares of the progress screen along their row.
int countSquares(const std::vector<uint8_t>& row, int width) {
    // Counts runs of pixels whose red exceeds 60. Each run starts where a square begins after
    // background, so touching squares would count as one.
    int runs = 0;
    bool in = false;
    for (int x = 0; x < width; ++x) {
        const uint8_t* p = &row[x * 3];
        // The background is (0, 0, 0.2): blue 51, no red.
        bool square = p[0] > 60;
        if (square && !in) ++runs;
        in = square;
    }
    return runs;
}

TEST(LoadingScreen, OneMoreSquarePerStageCentredOnTheRow) {
    ensureGlWindow(640, 480);
    resetShellState();
    reshapeCallback(640, 480);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    // The squares' row: y = -0.25 at distance 4 under a 45 degree field of view.
    int rowY = static_cast<int>(480 * (0.5 - 0.25 / (4 * std::tan(22.5 * M_PI / 180)) / 2));
    for (int stage = 0; stage <= 5; ++stage) {
        LoadStage = stage;
        drawProgressScreen();
        // Each call to drawProgressScreen advances the stage by one, and the screen then shows
        // that many squares.
        EXPECT_EQ(LoadStage, stage + 1);
        auto row = readBackBuffer(0, rowY, 640, 1);
        EXPECT_EQ(countSquares(row, 640), stage + 1) << "stage " << stage;
        if (stage == 2) {
            // Centres at x = -0.15, 0, 0.15: the middle square sits on the screen's centre.
            const uint8_t* mid = &row[320 * 3];
            EXPECT_GT(mid[0], 60);
        }
    }
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // The progress screen clears to a blue background but restores the previous clear colour,
    // whose blue is 0, afterwards.
    EXPECT_FLOAT_EQ(clear[2], 0.0f);  // the clear colour is given back
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

TEST(Loading, StartTimeArgument) {
    struct Case {
        const char* text;
        int32_t endFrame, frame;
    } cases[] = {{"12.5", 5000, 750}, {"100", 5000, 0}, {"-1", 5000, 0}, {"0", 5000, 0}, {"83.3", 5000, 4998}};
    // Seconds are turned into frames at 60 per second: 12.5 gives 750 and 83.3 gives 4998.
    // Anything at or past endFrame, and anything negative or zero, gives frame 0.
    for (auto c : cases) EXPECT_EQ(startFrameFromArgument(c.text, 0, c.endFrame), c.frame) << c.text;
    // Text that is not a number ends the process with code 1 and an error naming the text.
    EXPECT_EXIT(startFrameFromArgument("soon", 0, 5000), ::testing::ExitedWithCode(1),
                "\"soon\" is an invalid float");
}
