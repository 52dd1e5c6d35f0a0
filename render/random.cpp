// State and draws of the effect and run-time random generators.
#include "render/random.h"

#include <cmath>

namespace {

constexpr uint32_t EffectRandomStart = 12783680u;
constexpr uint32_t RuntimeRandomStart = 0u;

// Written only by the draws below and the reset.
uint32_t EffectRandomState = EffectRandomStart;
uint32_t RuntimeRandomState = RuntimeRandomStart;

// One step of the run-time generator: a full-period 32-bit linear congruential
// sequence.
uint32_t runtimeRandomStep() {
    RuntimeRandomState = RuntimeRandomState * 134775813u + 1u;
    return RuntimeRandomState;
}

}  // namespace

int32_t effectRandom() {
    EffectRandomState *= 22695477u;  // wraps modulo 2^32, no addend
    return int32_t(EffectRandomState >> 16);
}

int32_t runtimeRandomInt(int32_t m) {
    if (m < 1) return 0;
    // High bits of the product: the low bits of an LCG are poorly distributed.
    return int32_t((uint64_t(runtimeRandomStep()) * uint64_t(uint32_t(m))) >> 32);
}

double runtimeRandomReal() { return runtimeRandomStep() * (1.0 / 4294967296.0); }

int32_t randomBelow(int32_t n) { return int32_t(std::trunc(runtimeRandomReal() * n)); }

void resetRandomGenerators() {
    EffectRandomState = EffectRandomStart;
    RuntimeRandomState = RuntimeRandomStart;
}
