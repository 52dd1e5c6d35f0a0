// Conversions between music milliseconds and timeline frames, and the spectrum smoothing.
#pragma once
#include <cstdint>

// x to the nearest integer, exact halves to the even neighbour.
int32_t nearest(double x);

// frame = nearest(ms x 60 / 1000); ms = nearest(frame x 1000 / 60).
int32_t msToFrame(int32_t ms);
int32_t frameToMs(int32_t frame);

// bands[i] := bands[i] x 0.666 + source[i] for the 512 bands; a null source adds nothing.
void smoothSpectrum(float* bands, const float* source);
