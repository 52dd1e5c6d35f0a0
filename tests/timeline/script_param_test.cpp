// paramValue in every mode, with clamping, over the track-local time.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "timeline/script.h"

namespace {

Param unclamped(ParamMode mode) {
    Param p;
    p.mode = mode;
    p.amplitude = 1.0f;
    p.minimum = -1e6f;
    p.maximum = 1e6f;
    return p;
}

// Curve keys as the loader makes them: frame, tangentScale 0.5, value (v, 0, 0).
Param curveParam(ParamMode mode, std::initializer_list<std::pair<int32_t, float>> keys) {
    Param p = unclamped(mode);
    trackInit(p.curve, int32_t(keys.size()));
    for (auto [frame, v] : keys) trackAddKey(p.curve, frame, 0.5f, v, 0, 0);
    trackDeriveTangents(p.curve);
    return p;
}

// Spectrum parameter whose window is w bands wide (phase = w / 511) centred on band
// `centre` (frequency = centre / 511).
Param spectrumParam(int32_t centre, int32_t w, float amplitude = 1.0f, float offset = 0.0f) {
    Param p = unclamped(ParamMode::Spectrum);
    p.frequency = float(centre) / 511.0f;
    p.phase = float(w) / 511.0f;
    p.amplitude = amplitude;
    p.offset = offset;
    return p;
}

std::vector<float> singleBand(int32_t index, float value) {
    std::vector<float> b(SpectrumBandTotal, 0.0f);
    b[size_t(index)] = value;
    return b;
}

// Divisor of a window 11 bands wide (h = 5).
const double Norm10 = 11.0 * std::sqrt(5.0) * 0.7;

}  // namespace

TEST(ParamValue, EveryModeAgainstWorkedValues) {
    const std::vector<float> silence(SpectrumBandTotal, 0.0f);
    const std::vector<float> flat(SpectrumBandTotal, 1.0f);
    std::vector<float> ramp(SpectrumBandTotal);
    for (int i = 0; i < SpectrumBandTotal; ++i) ramp[size_t(i)] = float(i);
    const std::vector<float> at195 = singleBand(195, 1), at200 = singleBand(200, 1), at206 = singleBand(206, 1);
    const std::vector<float> at2 = singleBand(2, 1), at509 = singleBand(509, 1);

    Param constant = unclamped(ParamMode::Constant);
    constant.constant = 0.75f;

    Param sine = unclamped(ParamMode::Sine);
    sine.frequency = 1;
    sine.amplitude = 2;
    sine.offset = 3;
    sine.phase = 90.0f * 3.1415927f / 180.0f;

    Param quarter = unclamped(ParamMode::Sine);
    quarter.frequency = 1;

    // Keys at t = 0, 0.5, 1 of a 99-frame track: frames 0, 50, 100; values 0, 10, 30.
    Param linear = curveParam(ParamMode::LinearCurve, {{0, 0.0f}, {50, 10.0f}, {100, 30.0f}});
    Param spline = curveParam(ParamMode::SplineCurve, {{0, 0.0f}, {50, 10.0f}, {100, 30.0f}});
    Param emptyCurve = unclamped(ParamMode::LinearCurve);
    Param emptySpline = unclamped(ParamMode::SplineCurve);

    Param unknown = unclamped(ParamMode(7));
    unknown.constant = 5;

    struct Case {
        const char* what;
        Param p;
        int32_t t, length;
        const float* bands;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {"constant", constant, 40, 99, nullptr, 0.75, 0},
        {"sine: freq 1, amp 2, offset 3, phase 90 at t 0", sine, 0, 99, nullptr, 5.0, 1e-6},
        // L = 99: L div 2 + 1 = 50, so t = 25 is a quarter period, t = 50 half of one.
        {"sine at a quarter period", quarter, 25, 99, nullptr, 1.0, 1e-6},
        {"sine at half a period", quarter, 50, 99, nullptr, 0.0, 1e-6},
        {"sine, odd length uses the integer half", quarter, 25, 98, nullptr, 1.0, 1e-6},
        {"sine at a negative local time", quarter, -25, 99, nullptr, -1.0, 1e-6},
        {"linear curve before the first key", linear, -3, 99, nullptr, 0.0, 0},
        {"linear curve mid-segment", linear, 25, 99, nullptr, 5.0, 1e-6},
        {"linear curve on an interior key", linear, 50, 99, nullptr, 10.0, 0},
        {"linear curve second segment", linear, 75, 99, nullptr, 20.0, 1e-6},
        {"linear curve past the last key", linear, 150, 99, nullptr, 30.0, 0},
        // Hermite with interior tangent (30 - 0) * 0.5 = 15 and zero end tangents.
        {"spline curve first segment", spline, 25, 99, nullptr, 5.0 - 0.125 * 15.0, 1e-5},
        {"spline curve second segment", spline, 75, 99, nullptr, 20.0 + 0.125 * 15.0, 1e-5},
        {"spline curve on the last key", spline, 100, 99, nullptr, 30.0, 0},
        {"linear curve without keys", emptyCurve, 10, 99, nullptr, 0.0, 0},
        {"spline curve without keys", emptySpline, 10, 99, nullptr, 0.0, 0},
        {"unknown mode", unknown, 10, 99, nullptr, 0.0, 0},
        // Spectrum: a window of one band reads that band.
        {"spectrum w 0", spectrumParam(100, 0, 2.0f, 0.5f), 0, 99, ramp.data(), 2.0 * 100 + 0.5, 1e-4},
        {"spectrum w 1 weights the second band 0", spectrumParam(100, 1, 2.0f, 0.5f), 0, 99, ramp.data(),
         2.0 * 100 + 0.5, 1e-4},
        // w = 10: weights sqrt 1..6..1 over bands c .. c + 10, divided by 11 sqrt(5) 0.7.
        {"spectrum w 10 over flat bands", spectrumParam(200, 10), 0, 99, flat.data(),
         (2 * (1 + std::sqrt(2.0) + std::sqrt(3.0) + 2 + std::sqrt(5.0)) + std::sqrt(6.0)) / Norm10, 1e-6},
        {"spectrum w 10, centre band only", spectrumParam(200, 10), 0, 99, at200.data(),
         std::sqrt(6.0) / Norm10, 1e-6},
        {"spectrum w 10, first band of the window", spectrumParam(200, 10), 0, 99, at195.data(),
         1.0 / Norm10, 1e-6},
        {"spectrum w 10, past the window", spectrumParam(200, 10), 0, 99, at206.data(), 0.0, 0},
        // Centre 511: the window runs 506 .. 516 and continues at band 0; band 2 is i = 8.
        {"spectrum wraps past band 511", spectrumParam(511, 10), 0, 99, at2.data(),
         std::sqrt(3.0) / Norm10, 1e-6},
        // Centre 0: the window starts at -5, band 509 is i = 2.
        {"spectrum wraps below band 0", spectrumParam(0, 10), 0, 99, at509.data(),
         std::sqrt(3.0) / Norm10, 1e-6},
        {"spectrum with a negative width sums nothing", spectrumParam(100, -4, 3.0f, 0.25f), 0, 99, flat.data(),
         0.25, 0},
        {"spectrum without bands reads silence", spectrumParam(100, 10, 3.0f, 0.25f), 0, 99, nullptr, 0.25, 0},
        {"spectrum of silence", spectrumParam(100, 10, 3.0f, 0.25f), 0, 99, silence.data(), 0.25, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(paramValue(c.p, c.t, c.length, c.bands), c.expected, c.tolerance) << c.what;
}

TEST(ParamValue, ClampsToMinimumAndMaximum) {
    struct Case {
        float value, minimum, maximum, expected;
    };
    const Case cases[] = {
        {1.7f, 0, 1, 1},       {-0.2f, 0, 1, 0},    {0.4f, 0, 1, 0.4f},
        {5, 2, 2, 2},          {-5, 2, 2, 2},
        // Minimum is tested first: with an inverted range, values below the minimum
        // give the minimum and the others the maximum.
        {0.5f, 1, 0, 1},       {-3, 1, 0, 1},       {2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Param p = unclamped(ParamMode::Constant);
        p.constant = c.value;
        p.minimum = c.minimum;
        p.maximum = c.maximum;
        EXPECT_EQ(paramValue(p, 0, 10, nullptr), c.expected) << c.value << " in " << c.minimum << ".." << c.maximum;
    }

    // Modes without a value give 0 before clamping, so the range still applies.
    Param unknown = unclamped(ParamMode(42));
    unknown.minimum = 0.25f;
    EXPECT_EQ(paramValue(unknown, 0, 10, nullptr), 0.25f);
    Param curveless = unclamped(ParamMode::SplineCurve);
    curveless.maximum = -1.0f;
    EXPECT_EQ(paramValue(curveless, 0, 10, nullptr), -1.0f);
}

TEST(ParamValue, NeverReturnsNaNFromCorruptNumbers) {
    // A track length of -2 or -3 makes the sine period 0; a NaN in the file stays a
    // NaN through any formula. Both become 0 before clamping.
    Param sine = unclamped(ParamMode::Sine);
    sine.frequency = 1;
    sine.offset = 4;
    EXPECT_EQ(paramValue(sine, 10, -2, nullptr), 0.0f);
    EXPECT_EQ(paramValue(sine, 10, -3, nullptr), 0.0f);
    Param nan = unclamped(ParamMode::Constant);
    nan.constant = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(paramValue(nan, 0, 10, nullptr), 0.0f);

    // Huge spectrum widths and centres stay finite and quick.
    std::vector<float> flat(SpectrumBandTotal, 1.0f);
    Param wide = unclamped(ParamMode::Spectrum);
    wide.phase = 3e38f;
    wide.frequency = -3e38f;
    float v = paramValue(wide, 0, 10, flat.data());
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GT(v, 0.0f);
}
