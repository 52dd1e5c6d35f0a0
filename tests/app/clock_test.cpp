// The music clock: conversions, the clock loop's end and loop rules, spectrum smoothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "app/band_smoothing.h"
#include "app/frame.h"
#include "app/shell.h"
#include "core/clock.h"
#include "platform/sound.h"
#include "test_support.h"
#include "timeline/script.h"

TEST(Clock, ConversionsRoundHalvesToEven) {
    struct Case {
        int32_t ms, frame;
    } cases[] = {{25, 2}, {75, 4}, {0, 0}, {8, 0}, {9, 1}, {12345, 741}, {-25, -2}};
    for (auto c : cases) EXPECT_EQ(msToFrame(c.ms), c.frame) << c.ms << " ms";
    EXPECT_EQ(frameToMs(90), 1500);
    EXPECT_EQ(frameToMs(750), 12500);
    EXPECT_EQ(frameToMs(1), 17);  // 16.67
}

// Each pass computes bands = bands * 0.666 + source. Band 7 goes 1, then 1.666, and settles at 1 /
// 0.334; band 0 settles at 0.5 / 0.334.
TEST(Clock, SpectrumIsALeakyAccumulator) {
    float bands[512] = {};
    float source[512];
    for (int i = 0; i < 512; ++i) source[i] = i == 7 ? 1.0f : 0.5f;
    smoothSpectrum(bands, source);
    EXPECT_FLOAT_EQ(bands[7], 1.0f);
    smoothSpectrum(bands, source);
    EXPECT_FLOAT_EQ(bands[7], 1.666f);
    for (int n = 0; n < 200; ++n) smoothSpectrum(bands, source);
    EXPECT_NEAR(bands[7], 1.0 / (1.0 - 0.666), 1e-4);
    EXPECT_NEAR(bands[0], 0.5 / (1.0 - 0.666), 1e-4);
}

TEST(Clock, PreviousFrameAfterSeekingBack) {
    // The result is one frame back, never below 0.
    EXPECT_EQ(previousFrameAfterSeekBack(100), 99);
    EXPECT_EQ(previousFrameAfterSeekBack(1), 0);
    EXPECT_EQ(previousFrameAfterSeekBack(0), 0);
}

// The clock loop against the frame clock of the sound module.
class ClockLoop : public ::testing::Test {
protected:
    void SetUp() override {
        resetShellState();
        // Being static, the tone is written to disk once per test process and shared by every
        // ClockLoop test.
        static std::string mp3 = [] {
            auto dir = makeTempDir("clock");
            std::string p = (dir / "tone.mp3").string();
            EXPECT_TRUE(writeSineMp3(p, 4.0, 440, 0.5));
            return p;
        }();
        // The frame clock lets each test set the music time directly with soundSetClockMs.
        soundSetFrameClock(true);
        ASSERT_TRUE(soundStreamOpen(mp3, false));
        MainScript = TimelineScript{};
        MainScript.startFrame = 90;
        MainScript.endFrame = 100;
        Loading = false;
    }
    void TearDown() override { soundStreamClose(); }
};

// A clock exactly on endFrame (100) still draws that frame instead of ending.
TEST_F(ClockLoop, EndFrameItselfIsStillDrawn) {
    CurrentFrame = 99;
    soundSetClockMs(frameToMs(100));
    int32_t p = clockLoop();
    EXPECT_EQ(p, frameToMs(100));
    EXPECT_EQ(CurrentFrame, 100);
    EXPECT_EQ(PreviousFrame, 99);
}

TEST_F(ClockLoop, PassingTheEndEndsNormalMode) {
    CurrentFrame = 100;
    soundSetClockMs(frameToMs(101));
    // Outside debug mode, one frame past the end exits the process with code 0.
    EXPECT_EXIT(clockLoop(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ClockLoop, PassingTheEndLoopsDebugMode) {
    DebugMode = true;
    CurrentFrame = 100;
    FramesSinceLoopStart = 55;
    FpsWindowCount = 12;
    soundSetClockMs(frameToMs(101));
    // In debug mode, passing the end seeks the music back to startFrame 90, which is 1500 ms, and
    // clears the loop and fps counters.
    int32_t p = clockLoop();
    EXPECT_EQ(p, 1500);
    EXPECT_EQ(soundStreamGetTime(), 1500);
    EXPECT_EQ(CurrentFrame, 90);
    EXPECT_EQ(PreviousFrame, 90);
    EXPECT_EQ(FramesSinceLoopStart, 0);
    EXPECT_EQ(FpsWindowCount, 0);
}

TEST_F(ClockLoop, InactiveLinkLeavesTheMusicAlone) {
    DebugMode = true;
    CurrentFrame = 10;
    soundSetClockMs(1234);
    EXPECT_EQ(clockLoop(), 1234);
    EXPECT_EQ(soundStreamGetTime(), 1234);
    // The clock at 1234 ms maps to frame 74, and the music position is left where it was.
    EXPECT_EQ(CurrentFrame, msToFrame(1234));
}
