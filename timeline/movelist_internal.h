// Kernels of the move-list warp and additive picture mode, in a portable and (where
// the processor has it) a SIMD form that give the same bytes. Internal to the
// timeline's move-list code; the tests compare the two forms.
#pragma once
#include <cstddef>
#include <cstdint>

#include "textures/movelist_defs.h"

// Pixels are R, G, B, A bytes in one uint32 (see movelist_defs.h).
// Bilinear sample with weights adding up to 255 (fx, fy in 1/256 pixel).
uint32_t bilinearSample(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy);

// Warps pixels [0, count) of a width x height picture from `front` into `back`,
// mixing `own` (weight 32767 - factor) and `other` (weight factor, 0 .. 32767).
// Coordinates outside the picture sample its edge. Both forms give the same bytes.
void warpPixelsPortable(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                        size_t count, uint32_t width, uint32_t height, int32_t factor);
// The best vector form this processor runs: AVX2 where it has it, else SSE2.
void warpPixelsSimd(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                    size_t count, uint32_t width, uint32_t height, int32_t factor);
// The two vector forms themselves (the portable code where the build has no SSE2);
// call the AVX2 form only where warpAvx2Available says so.
void warpPixelsSse2(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                    size_t count, uint32_t width, uint32_t height, int32_t factor);
void warpPixelsAvx2(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                    size_t count, uint32_t width, uint32_t height, int32_t factor);
bool warpAvx2Available();

// dst[i] := per byte min(255, dst byte + src byte), for count pixels.
void addPixelsPortable(uint32_t* dst, const uint32_t* src, size_t count);
void addPixelsSimd(uint32_t* dst, const uint32_t* src, size_t count);

// True when the SIMD forms use vector instructions on this build (else they run the portable code).
bool moveListSimdAvailable();

// 50 % mix of the TRANS mode: ((s AND FEFEFEFF) + (d AND FEFEFEFF)) >> 1, modulo 2^32.
inline uint32_t mixHalf(uint32_t source, uint32_t destination) {
    constexpr uint32_t M = 0xFEFEFEFFu;
    return ((source & M) + (destination & M)) >> 1;
}
