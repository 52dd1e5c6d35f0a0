// The built quoril.mp3, measured as a listener's player decodes it: loud enough to sit
// beside other music on a streaming service (about -14 LUFS) with its true peak at or
// under -1 dBTP, so that decoding and re-encoding downstream do not clip it.
#include <gtest/gtest.h>

#include "production_files.h"
#include "tools/synth/synth_loudness.h"

TEST(ProductionMusic, LoudnessNearMinus14LufsAndTruePeakUnderMinus1Dbtp) {
    const auto mp3 = prodtest::productionDir() / "quoril.mp3";
    std::vector<float> stereo;
    int rate = 0;
    std::string error;
    ASSERT_TRUE(decodeMp3ToFloat(mp3.string(), stereo, rate, error)) << error << " (build the production target)";
    const LoudnessReport r = measureLoudness(stereo, rate);
    EXPECT_NEAR(r.integratedLufs, -14.0, 0.5);
    EXPECT_LE(r.truePeakDb, -1.0);
}
