// Frames of the production rendered by the real player: pictures, not blanks, that change
// as the timeline says (the logo where and when it is placed, cuts on the beat).
// A snapshot draws one frame without the frames before it, so the frames chosen
// here do not depend on feedback built up over time.
#include <gtest/gtest.h>

#include "production_files.h"

using namespace prodtest;

namespace {
class SnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(openBuiltPackage(why)) << why;
    }
};

// One frame of each part of act one.
const int32_t TitleFrame = barFrame(7, 2) + 8;      // logo and names over the nebula
const int32_t MosaicFrame = barFrame(13, 1) + 16;   // tiles of texture programs
const int32_t SunsetFrame = barFrame(17, 3);        // the logo bursting over the sun
const int32_t DrosteFrame = barFrame(22, 2) + 10;   // the screen grabbed into itself
const int32_t StillFrame = barFrame(30, 1) + 20;    // fans of the still of bar 7
// And of the later parts.
const int32_t RiseFrame = barFrame(51, 2) + 6;      // the blob over the warped grid, cut every beat
const int32_t EveningFrame = barFrame(58, 2);       // the logo riding the kick over the sun
}  // namespace

TEST_F(SnapshotTest, FramesOfEveryPartArePictures) {
    for (int32_t frame : {TitleFrame, MosaicFrame, SunsetFrame, DrosteFrame, StillFrame, RiseFrame, EveningFrame}) {
        const Snapshot& s = snapshot(frame);
        ASSERT_EQ(s.width, SnapshotWidth) << "frame " << frame;
        ASSERT_EQ(s.height, SnapshotHeight) << "frame " << frame;
        EXPECT_GT(lumaSpread(s), 20.0) << "frame " << frame << " is (nearly) one colour";
        EXPECT_GT(s.meanLuma(0, 0, 1, 1), 8.0) << "frame " << frame << " is (nearly) black";
    }
}

TEST_F(SnapshotTest, PartsLookDifferent) {
    const int32_t frames[] = {TitleFrame, MosaicFrame, SunsetFrame, DrosteFrame, StillFrame};
    for (size_t i = 0; i < std::size(frames); ++i)
        for (size_t j = i + 1; j < std::size(frames); ++j)
            EXPECT_GT(meanDifference(snapshot(frames[i]), snapshot(frames[j])), 25.0)
                << "frames " << frames[i] << " and " << frames[j];
}

TEST_F(SnapshotTest, LogoAppearsWhereAndWhenTheTimelinePutsIt) {
    const TimelineScript& script = packagedTimeline();
    // Bar 1: the emblem is not on any active track yet.
    const int32_t before = barFrame(1, 3);
    EXPECT_FALSE(animatedSpriteRect(script, "EMBLEM", before).found);
    const SpriteRect r = animatedSpriteRect(script, "EMBLEM", TitleFrame);
    ASSERT_TRUE(r.found);
    // The letters fill the middle band of the logo picture (its top and bottom are
    // glow and mask); there the logo brightens the frame.
    const double band0 = r.y0 + 0.3 * (r.y1 - r.y0), band1 = r.y0 + 0.6 * (r.y1 - r.y0);
    const double lit = snapshot(TitleFrame).meanLuma(r.x0, band0, r.x1, band1);
    const double unlit = snapshot(before).meanLuma(r.x0, band0, r.x1, band1);
    EXPECT_GT(lit, unlit + 40.0) << "logo band with the logo " << lit << ", before it " << unlit;
    // The bottom margin of the picture is masked out: the nebula shows through there.
    const double margin0 = r.y0 + 0.88 * (r.y1 - r.y0), margin1 = r.y0 + 0.98 * (r.y1 - r.y0);
    const double masked = snapshot(TitleFrame).meanLuma(r.x0, margin0, r.x1, margin1);
    EXPECT_GT(lit, masked + 40.0) << "logo band " << lit << ", masked margin " << masked;
}

TEST_F(SnapshotTest, MosaicChangesItsMaterialOnTheBeat) {
    // Bar 13 changes the material of the tile wall on every beat; in between, the wall
    // only waves. The frames just before and after the cut differ far more than two
    // frames as far apart in the middle of the beat.
    const int32_t cut = barFrame(13, 2), middle = barFrame(13, 1) + BeatFrames / 2;
    const double across = meanDifference(snapshot(cut - 1), snapshot(cut + 1));
    const double within = meanDifference(snapshot(middle - 1), snapshot(middle + 1));
    EXPECT_GT(across, 3.0 * within + 5.0) << "across the cut " << across << ", within the beat " << within;
}
