// The effect generator's fixed sequence and the run-time generator's ranges and reset.
#include <gtest/gtest.h>

#include <vector>

#include "render/random.h"

TEST(EffectRandom, FirstValuesAreFixedByTheStartStateAndMultiplier) {
    resetRandomGenerators();
    // 12783680 * 22695477 modulo 2^32, shifted right by 16, three times.
    EXPECT_EQ(effectRandom(), 36309);
    EXPECT_EQ(effectRandom(), 36656);
    EXPECT_EQ(effectRandom(), 8023);
    resetRandomGenerators();
    EXPECT_EQ(effectRandom(), 36309);
}

TEST(RuntimeRandom, DrawsStayInRangeAndRepeatAfterReset) {
    resetRandomGenerators();
    std::vector<double> first;
    bool sawLow = false, sawHigh = false;
    // Each pass draws an integer, a real and a bounded value in that order, and the replay below
    // keeps that order, since the saved reals depend on the draws between them.
    for (int i = 0; i < 2000; ++i) {
        int32_t k = runtimeRandomInt(256);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 256);
        // Values below 16 and above 240 show the draws reach both ends of the range.
        sawLow |= k < 16;
        sawHigh |= k > 240;
        double u = runtimeRandomReal();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
        int32_t b = randomBelow(10);
        ASSERT_GE(b, 0);
        ASSERT_LT(b, 10);
        if (i < 5) first.push_back(u);
    }
    EXPECT_TRUE(sawLow && sawHigh);  // spread over the range, not stuck
    resetRandomGenerators();
    // The integer and bounded draws are repeated only to keep the real draws at the same place in
    // the sequence.
    for (int i = 0; i < 5; ++i) {
        runtimeRandomInt(256);
        EXPECT_EQ(runtimeRandomReal(), first[size_t(i)]);
        randomBelow(10);
    }
}

TEST(RuntimeRandom, EmptyRangesGiveZeroWithoutDrawingAndNegativeRangesKeepTheirSign) {
    resetRandomGenerators();
    double expected = runtimeRandomReal();
    resetRandomGenerators();
    // An empty or negative range must not advance the generator, so the next real still equals the
    // first one drawn after a reset.
    EXPECT_EQ(runtimeRandomInt(0), 0);
    EXPECT_EQ(runtimeRandomInt(-5), 0);
    EXPECT_EQ(runtimeRandomReal(), expected);
    EXPECT_EQ(randomBelow(0), 0);
    bool sawNegative = false;
    for (int i = 0; i < 100; ++i) {
        // A negative bound gives values in (bound, 0].
        int32_t r = randomBelow(-1000);
        ASSERT_LE(r, 0);
        ASSERT_GT(r, -1000);
        sawNegative |= r < 0;
    }
    EXPECT_TRUE(sawNegative);
}

TEST(RuntimeRandom, IndependentOfTheEffectGenerator) {
    resetRandomGenerators();
    double u = runtimeRandomReal();
    resetRandomGenerators();
    // Effect draws leave the run-time sequence where it was.
    effectRandom();
    effectRandom();
    EXPECT_EQ(runtimeRandomReal(), u);
    EXPECT_EQ(effectRandom(), 8023);
}
