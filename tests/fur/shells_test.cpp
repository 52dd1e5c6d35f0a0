// The arithmetic of the shells: how many, their colour and growth, the frames a
// rigid object's shells show and the snapshot a soft body's shells read.
#include <gtest/gtest.h>

#include "render/fur_shells.h"

TEST(FurShells, CountFollowsTheScreenFactorWithinTheCap) {
    struct Case {
        float screenFactor;
        int32_t layers, shells;
    } cases[] = {
        {0.25f, 20, 5}, {1, 20, 20}, {0.5f, 3, 2},  // 1.5 rounds to the even 2
        {0.5f, 5, 2}, {1, 50, 50}, {1, 51, 50}, {0.25f, 100000, 50}, {1, 0, 0}, {1, -4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layers);
        EXPECT_EQ(furShellCount(c.screenFactor, c.layers), c.shells);
    }
}

TEST(FurShells, ColourGrowthAndBendRampOutwards) {
    Object o;
    o.effects.fur.length = 0.4f;
    o.effects.fur.displacement = {0.2f, 0, -0.4f};
    struct Case {
        float tipAlpha;
        int32_t shell, shells;
        float grey, alpha, scale;
    } cases[] = {
        {1, 5, 5, 1, 1, 0.4f},          // outermost: white, the tip's alpha
        {0, 5, 5, 1, 0, 0.4f},          // a tip alpha of 0 fades the outermost out
        {0, 1, 4, 0.296875f, 0.5625f, 0.2f},  // u = 1/4: 0.25 + 0.75/16, (3/4)^2, sqrt(1/4) x 0.4
        {0.5f, 2, 4, 0.4375f, 0.625f, 0.28284271f},
        {1, 1, 4, 0.296875f, 1, 0.2f},  // a tip alpha of 1 keeps every shell opaque
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shell);
        o.effects.fur.tipAlpha = c.tipAlpha;
        const FurShellLook look = furShellLook(o, c.shell, c.shells);
        EXPECT_FLOAT_EQ(look.grey, c.grey);
        EXPECT_FLOAT_EQ(look.alpha, c.alpha);
        EXPECT_FLOAT_EQ(look.scale, c.scale);
        const float u = float(c.shell) / float(c.shells);
        EXPECT_FLOAT_EQ(look.displacement.x, 0.2f * u);
        EXPECT_FLOAT_EQ(look.displacement.z, -0.4f * u);
    }
}

TEST(FurShells, RigidShellsShowAnEarlierFrame) {
    // frame - u x laxity x (1 + sin sway / 4) x (1 + cos sway / 3), rounded.
    struct Case {
        int32_t shell, shells;
        float laxity;
        int32_t frame, shows;
    } cases[] = {
        {1, 1, 0, 50, 50},        // no laxity: no lag
        {1, 1, 40, 0, -66},       // before the lag has elapsed: negative
        {1, 1, 40, 100, 77},
        {2, 4, 40, 100, 87},      // inner shells lag less
        {1, 1, -20, 10, 35},      // negative laxity leads
        {1, 1, 1000, 100, -952},
        {3, 0, 40, 100, 100},     // no shells: nothing to lag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laxity);
        EXPECT_EQ(rigidFurFrame(c.shell, c.shells, c.laxity, c.frame), c.shows);
    }
}

TEST(FurShells, SoftBodyDelaysAndRingSlots) {
    struct DelayCase {
        int32_t shell, shells, layers;
        float laxity;
        int32_t frame, delay;
    } delays[] = {
        {20, 20, 20, 30, 0, 9}, {1, 20, 20, 30, 0, 0}, {10, 5, 20, 30, 50, 19},  // spread over fewer shells
        {5, 5, 20, 0, 0, 0},     {5, 5, 20, -30, 0, -6}, {5, 5, 50, 1000, 0, 625},
    };
    for (const DelayCase& c : delays) {
        SCOPED_TRACE(c.laxity);
        EXPECT_EQ(flexFurDelay(c.shell, c.shells, c.layers, c.laxity, c.frame), c.delay);
    }
    struct SlotCase {
        const char* what;
        int32_t writeIndex, delay, ringSize, slot;
    } slots[] = {
        {"lag 1: this frame's snapshot", 3, 1, 10, 2},
        {"wrapping below 0", 3, 4, 10, 9},
        {"lag 0 reads this frame's, not the oldest", 3, 0, 10, 2},
        {"negative lag (negative laxity)", 3, -6, 10, 2},
        {"older than the ring: the oldest", 3, 625, 10, 3},
        {"the whole ring", 3, 10, 10, 3},
        {"ring of one", 0, 5, 1, 0},
        {"full ring", 49, 2, 50, 47},
        {"no ring", 0, 5, 0, 0},
    };
    for (const SlotCase& c : slots) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(furRingSlot(c.writeIndex, c.delay, c.ringSize), c.slot);
    }
}
