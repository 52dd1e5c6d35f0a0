// The loudness meter against signals whose loudness and peaks are known: full-scale
// and quieter sines (a 997 Hz sine at full scale on both sides reads 0 LUFS, on one
// side -3.01), gating of silence and of quiet passages, and peaks between samples
// that the samples themselves do not show.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tools/synth/synth_loudness.h"

namespace {

constexpr int Rate = 44100;

// `seconds` of a sine on the chosen sides, with the given amplitude and start phase.
std::vector<float> sine(double hz, double amplitude, double seconds, bool left = true, bool right = true,
                        double phase = 0.0) {
    const size_t frames = size_t(seconds * Rate);
    std::vector<float> s(2 * frames, 0.0f);
    for (size_t i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / Rate + phase));
        if (left) s[2 * i] = v;
        if (right) s[2 * i + 1] = v;
    }
    return s;
}

std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(SynthLoudness, IntegratedLoudnessOfKnownSignals) {
    const struct {
        const char* what;
        std::vector<float> signal;
        double lufs, tolerance;
    } Cases[] = {
        {"full-scale 997 Hz on both sides", sine(997, 1.0, 5), 0.0, 0.05},
        {"full-scale 997 Hz on the left only", sine(997, 1.0, 5, true, false), -3.01, 0.05},
        {"20 dB down", sine(997, 0.1, 5), -20.0, 0.05},
        // Silence falls under the absolute gate and a passage 30 dB under the rest under
        // the relative one; only the few blocks that straddle the step still count
        // (three blocks of 1/4, 2/4 and 3/4 tone beside 47 whole ones: 10 log10(48.5 / 50),
        // 0.13 dB down), where an ungated mean would read
        // 3 dB low.
        {"20 dB down after silence", joined(sine(997, 0.0, 5), sine(997, 0.1, 5)), -20.13, 0.05},
        {"a quiet passage", joined(sine(997, 0.1, 5), sine(997, 0.00316, 5)), -20.13, 0.05},
        {"silence", sine(997, 0.0, 3), -70.0, 0.0},
    };
    for (const auto& c : Cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(measureLoudness(c.signal, Rate).integratedLufs, c.lufs, c.tolerance);
    }
    // K-weighting: the same level reads louder at 4 kHz (the shelf) and quieter at 30 Hz
    // (the high pass) than at 1 kHz.
    const double at1k = measureLoudness(sine(997, 0.5, 5), Rate).integratedLufs;
    EXPECT_NEAR(measureLoudness(sine(4000, 0.5, 5), Rate).integratedLufs - at1k, 3.6, 0.5);
    EXPECT_LT(measureLoudness(sine(30, 0.5, 5), Rate).integratedLufs - at1k, -1.0);
}

TEST(SynthLoudness, TruePeakFindsPeaksBetweenSamples) {
    // A quarter of the sample rate started at 45 degrees: every sample is at 0.707 of
    // the wave's height, which is reached only between them.
    const LoudnessReport between = measureLoudness(sine(Rate / 4.0, 1.0, 1, true, true, std::numbers::pi / 4), Rate);
    EXPECT_NEAR(between.samplePeakDb, -3.01, 0.01);
    EXPECT_NEAR(between.truePeakDb, 0.0, 0.2);
    // A slow wave: the samples already hold the peak.
    const LoudnessReport slow = measureLoudness(sine(997, 0.5, 1), Rate);
    EXPECT_NEAR(slow.truePeakDb, 20 * std::log10(0.5), 0.05);
    EXPECT_GE(slow.truePeakDb, slow.samplePeakDb);
    // Silence has no peak.
    EXPECT_LT(measureLoudness(sine(997, 0.0, 1), Rate).truePeakDb, -200.0);
}
