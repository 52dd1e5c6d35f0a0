// The packaged timeline: cuts on the music's grid, beat pulses a beat long.
#include <gtest/gtest.h>

#include <cmath>

#include "production_files.h"

using namespace prodtest;

namespace {
class TimelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(openBuiltPackage(why)) << why;
        ASSERT_FALSE(packagedTimeline().tracks.empty());
    }
};

std::string label(size_t index, const Track& t) {
    return "track " + std::to_string(index) + " (start frame " + std::to_string(t.startFrame) + ")";
}
}  // namespace

TEST_F(TimelineTest, TracksStartOnEighthNotes) {
    // Cuts land on beats; the tunnel's rings on eighth notes (14 frames).
    const auto& tracks = packagedTimeline().tracks;
    for (size_t i = 0; i < tracks.size(); ++i)
        EXPECT_EQ(tracks[i].startFrame % (BeatFrames / 2), 0) << label(i, tracks[i]);
    EXPECT_GT(tracks.size(), 50u);
}

TEST_F(TimelineTest, BeatPulsesLastWholeBeats) {
    // A sine with a phase of 90 degrees crests at the start of its track: the
    // timeline's beat pulses. Its period, 2 x (length div 2 + 1) / freq frames, must
    // be a whole number of beats, or the pulses drift off the kick.
    int pulses = 0;
    const auto& tracks = packagedTimeline().tracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        for (const Effect& e : t.effects)
            for (const Param& p : e.params) {
                if (p.mode != ParamMode::Sine || std::fabs(p.phase - 1.5707964f) > 1e-4f) continue;
                ++pulses;
                const double period = 2.0 * (t.length / 2 + 1) / p.frequency;
                const double beats = period / BeatFrames;
                EXPECT_NEAR(beats, std::round(beats), 1e-3)
                    << label(i, t) << ", " << e.type << " " << e.command << " " << p.name << ": period " << period
                    << " frames";
            }
    }
    EXPECT_GT(pulses, 5);
}
