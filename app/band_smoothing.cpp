// The bands' leaky accumulator.
#include "app/band_smoothing.h"

#include "core/clock.h"

// Each band keeps 0.666 of itself plus source; a steady 1 settles near 3.
void smoothSpectrum(float* bands, const float* source) {
    // The loop touches SpectrumBandsCount entries, so both arrays must hold at least that many; a
    // null source lets every band decay toward zero.
    for (int i = 0; i < SpectrumBandsCount; ++i)
        bands[i] = bands[i] * SpectrumDecay + (source ? source[i] : 0.0f);
}
