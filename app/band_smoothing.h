// Smoothing of the music's frequency bands, once per frame by the frame function.
#pragma once

constexpr float SpectrumDecay = 0.666f;

// bands[i] := bands[i] x 0.666 + source[i] for the 512 bands; a null source adds nothing.
void smoothSpectrum(float* bands, const float* source);
