// Frame and millisecond conversions with halves to even.
#include "app/clock.h"

#include <cmath>
#include <cstdint>

#include "app/shell.h"

int32_t nearest(double x) {
    // nearbyint follows the current rounding mode, which is round-half-even unless
    // someone changed it; rint-style rounding is what every conversion here needs.
    // Values from data can be anything: out-of-range results saturate, NaN gives 0.
    if (std::isnan(x)) return 0;
    double r = std::nearbyint(x);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

int32_t msToFrame(int32_t ms) { return nearest(static_cast<double>(ms) * FrameRate / 1000.0); }

int32_t frameToMs(int32_t frame) { return nearest(static_cast<double>(frame) * 1000.0 / FrameRate); }

void smoothSpectrum(float* bands, const float* source) {
    for (int i = 0; i < SpectrumBandsCount; ++i)
        bands[i] = bands[i] * SpectrumDecay + (source ? source[i] : 0.0f);
}
