// Helpers shared by the generator's operator files: buffer access and the exact
// float-to-integer conversions the operators use (safe for NaN and huge values).
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textures/gen.h"

// pi as the single-precision value 3.14159274.
constexpr float GenPi = 3.14159274f;

// Pixels of buffer index, or nullptr when index is outside 0..5 or no buffers exist.
inline uint8_t* genPixels(int32_t index) {
    if (index < 0 || index >= GenBufferCount || TexGen.genWidth <= 0) return nullptr;
    return TexGen.genBuffers[index].data();
}
// Bytes of one buffer.
inline size_t genBufferBytes() {
    return size_t(TexGen.genWidth) * size_t(TexGen.genHeight) * 3;
}
// Copies buffer src into the scratch buffer (nothing to do when src is the scratch).
inline void genCopyToScratch(const uint8_t* src) {
    uint8_t* scratch = TexGen.genBuffers[GenScratchBuffer].data();
    if (src != scratch) std::memcpy(scratch, src, genBufferBytes());
}
// Copies the scratch buffer to dst (nothing to do when dst is the scratch).
inline void genCopyFromScratch(uint8_t* dst) {
    const uint8_t* scratch = TexGen.genBuffers[GenScratchBuffer].data();
    if (dst != scratch) std::memcpy(dst, scratch, genBufferBytes());
}

// Float truncated toward zero to int32; out-of-range values saturate, NaN gives 0.
inline int32_t truncToInt(float v) {
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v > -2147483904.0f) return int32_t(v);
    return v != v ? 0 : INT32_MIN;
}
// Low 8 bits of a float truncated toward zero (two's complement for negatives).
inline uint8_t truncLow8(float v) {
    if (v > -9.2e18f && v < 9.2e18f) return uint8_t(int64_t(v));
    return 0;
}
// The clamp255 rule: 255 when v is not below 255, 0 when v is 0 or less (or NaN),
// else v truncated.
inline uint8_t clamp255(float v) {
    // Written as two selects (max with 0 first, so that NaN becomes 0) for loops
    // that the compiler vectorises.
    v = v > 0.0f ? v : 0.0f;
    v = v < 255.0f ? v : 255.0f;
    return uint8_t(int32_t(v));
}
// Integer clamped to 0..255.
inline uint8_t clampByte(int64_t v) {
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The cosine weight of a fraction: (1 - cos(f pi)) / 2.
inline float cosineWeight(float f) {
    return (1.0f - std::cos(f * GenPi)) * 0.5f;
}
// cosineBlend with the weights already made: wx, wy are the cosine weights of fx, fy.
inline void blendWeighted(const uint8_t* c00, const uint8_t* c10, const uint8_t* c01,
                          const uint8_t* c11, float wx, float wy, uint8_t* out) {
    const float w00 = (1.0f - wx) * (1.0f - wy);
    const float w10 = wx * (1.0f - wy);
    const float w01 = (1.0f - wx) * wy;
    const float w11 = wx * wy;
    for (int c = 0; c < 3; ++c) {
        float v = float(c00[c]) * w00 + float(c10[c]) * w10 + float(c01[c]) * w01 +
                  float(c11[c]) * w11;
        // Weights that sum to 1 keep v in 0..255; NaN weights (NaN positions) give 0.
        out[c] = clamp255(v);
    }
}
// genSample on a pixel array of the current size.
inline void sampleBuffer(const uint8_t* buf, float x, float y, uint8_t* out) {
    const int32_t x0 = truncToInt(x), y0 = truncToInt(y);
    const float fx = x - float(x0), fy = y - float(y0);
    const uint32_t mx = uint32_t(TexGen.genMaskX), my = uint32_t(TexGen.genMaskY);
    const uint32_t xa = uint32_t(x0) & mx, xb = (uint32_t(x0) + 1) & mx;
    const size_t rowA = size_t(uint32_t(y0) & my) * size_t(TexGen.genWidth);
    const size_t rowB = size_t((uint32_t(y0) + 1) & my) * size_t(TexGen.genWidth);
    blendWeighted(buf + 3 * (rowA + xa), buf + 3 * (rowA + xb), buf + 3 * (rowB + xa),
                  buf + 3 * (rowB + xb), cosineWeight(fx), cosineWeight(fy), out);
}
