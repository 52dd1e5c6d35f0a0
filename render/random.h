// The program's pseudo-random numbers: the effect generator of the 2D effects
// and the run-time generator drawn by scene set-up, terrain, particles, the
// stipple pattern and picture effects. Both start from constants (never the
// clock), so every run draws the same sequence. The texture generator keeps its own.
#pragma once
#include <cstdint>

// Next effect random number, 0..65535.
int32_t effectRandom();
// Run-time generator: integer in [0, m); m below 1 gives 0 without drawing.
int32_t runtimeRandomInt(int32_t m);
// Run-time generator: uniform real in [0, 1).
double runtimeRandomReal();
// trunc(runtimeRandomReal() * n): [0, n) for positive n, 0 for n = 0, and
// (n, 0] for negative n (a random fraction with n's sign).
int32_t randomBelow(int32_t n);

// Puts both generators back to their start states (tests and snapshots).
void resetRandomGenerators();
