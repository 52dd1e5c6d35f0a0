// The flare watch: a fading stepped on made-up reads is wrong until real reads settle it.
#include "render/flare_watch.h"

#include <gtest/gtest.h>

namespace {
// Steps light 0 of scene 1: `unseen` steps without rasterising, then `real` drawn
// steps with the given reads, then one output step; says whether the stretch failed.
bool outputFails(int unseen, int real, bool unobstructed, bool outputUnobstructed) {
    flareWatchReset();
    flareWatchSetFrame(FlareFrame::Unseen);
    for (int i = 0; i < unseen; ++i) flareWatchStep(1, 0, true);
    flareWatchSetFrame(FlareFrame::Drawn);
    for (int i = 0; i < real; ++i) flareWatchStep(1, 0, unobstructed);
    flareWatchSetFrame(FlareFrame::Output);
    flareWatchStep(1, 0, outputUnobstructed);
    const bool failed = flareWatchFailed();
    flareWatchReset();
    return failed;
}
}  // namespace

TEST(FlareWatch, AStretchFailsUntilRealReadsSettleTheFading) {
    struct Case {
        const char* what;
        int unseen, real;
        bool unobstructed, outputUnobstructed, fails;
    };
    const Case cases[] = {
        {"never stepped unseen", 0, 0, true, true, false},
        {"no real steps", 5, 0, true, true, true},
        {"in sight long enough (the output step is the last)", 5, FlareSettleIn - 1, true, true, false},
        {"in sight one step short", 5, FlareSettleIn - 2, true, true, true},
        {"hidden long enough", 5, FlareSettleOut - 1, false, false, false},
        {"hidden, then in sight at the output", 5, FlareSettleOut - 1, false, true, true},
        {"hidden fully before the output", 5, FlareSettleOut, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(outputFails(c.unseen, c.real, c.unobstructed, c.outputUnobstructed), c.fails);
    }
}

TEST(FlareWatch, OffWatchesNothingAndLightsAreApart) {
    flareWatchReset();
    flareWatchSetFrame(FlareFrame::Off);
    flareWatchStep(1, 0, true);
    flareWatchSetFrame(FlareFrame::Unseen);
    flareWatchStep(1, 1, true);  // another light of the same scene
    flareWatchSetFrame(FlareFrame::Output);
    flareWatchStep(1, 0, true);
    flareWatchStep(2, 1, true);  // the same light number in another scene
    EXPECT_FALSE(flareWatchFailed());
    flareWatchStep(1, 1, true);
    EXPECT_TRUE(flareWatchFailed());
    flareWatchReset();
}
