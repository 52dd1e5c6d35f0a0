// The generator's shared numeric routines: random numbers, cosine sampling,
// colour-space conversion and the two square roots.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "textures/gen_internal.h"

int32_t genRandom() {
    TexGen.genSeed *= 22695477u;
    return int32_t(TexGen.genSeed >> 16);
}

void cosineBlend(const uint8_t* c00, const uint8_t* c10, const uint8_t* c01,
                 const uint8_t* c11, float fx, float fy, uint8_t* out) {
    blendWeighted(c00, c10, c01, c11, cosineWeight(fx), cosineWeight(fy), out);
}

void genSample(int32_t buffer, float x, float y, uint8_t* out) {
    const uint8_t* pixels = genPixels(buffer);
    if (!pixels) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    sampleBuffer(pixels, x, y, out);
}

void rgbToHsv(float r, float g, float b, float& h, float& s, float& v) {
    v = std::max(r, std::max(g, b));
    const float m = std::min(r, std::min(g, b));
    s = v == 0.0f ? 0.0f : (v - m) / v;
    if (s == 0.0f) {
        // Grey has no hue; the -1 is kept as it is (not turned into degrees).
        h = -1.0f;
        return;
    }
    const float d = v - m;
    if (v == r) {
        h = ((v - b) - (v - g)) / d;
    } else if (v == g) {
        h = 2.0f + ((v - r) - (v - b)) / d;
    } else {
        h = 4.0f + ((v - g) - (v - r)) / d;
    }
    h *= 60.0f;
    while (h < 0.0f) h += 360.0f;
    while (h >= 360.0f) h -= 360.0f;
}

void hsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
    // Hues far outside a few turns are brought near the range first, so that adding
    // or subtracting 360 always ends (it would not change a huge value or infinity).
    if (!std::isfinite(h)) h = 0.0f;
    if (std::fabs(h) >= 360.0f * 4096.0f) h = std::fmod(h, 360.0f);
    while (h < 0.0f) h += 360.0f;
    while (h >= 360.0f) h -= 360.0f;
    if (s == 0.0f) {
        r = g = b = v;
        return;
    }
    const float t = h * 0.016666667f;
    int32_t i = int32_t(t);
    const float f = t - float(i);
    // A hue just below 360 can round to t = 6, the start of the next turn: sector 0.
    if (i >= 6) i = 0;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float u = v * (1.0f - s * (1.0f - f));
    switch (i) {
        case 0: r = v; g = u; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = u; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = u; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
    }
}

float fastSqrt(float a) {
    uint32_t bits;
    std::memcpy(&bits, &a, 4);
    const int32_t offset = int32_t(bits - 0x3F800000u);
    bits = uint32_t(offset >> 1) + 0x3F800000u;
    float result;
    std::memcpy(&result, &bits, 4);
    return result;
}

uint32_t intSqrt(uint32_t a) {
    if (a == 0) return 0;
    uint32_t r = a, previous = 0;
    for (;;) {
        // The sum is taken in 64 bits: a / a + a overflows 32 bits for a = 2^32 - 1.
        const uint32_t next = uint32_t((uint64_t(a / r) + r) / 2);
        if (previous - next <= 1u) return next;
        previous = next;
        r = next;
    }
}
