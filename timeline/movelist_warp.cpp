// The feedback warp: mix of two move tables in 16-bit fixed point and bilinear
// sampling with 8-bit weights, in portable code and with SSE2.
#include <algorithm>
#include <utility>

#include "timeline/movelist_effects.h"
#include "timeline/movelist_internal.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr uint64_t FieldMask = 0x00FF00FF00FF00FFull;

// R, G, B, A bytes into four 16-bit fields, so one multiply weighs all channels:
// a byte times a weight of at most 255, plus a second such product with the
// complementary weight, stays below 65536 and never carries into the next field.
inline uint64_t spread(uint32_t p) {
    uint64_t x = p;
    x = (x | x << 16) & 0x0000FFFF0000FFFFull;
    return (x | x << 8) & FieldMask;
}

inline uint32_t gather(uint64_t x) {
    x &= FieldMask;
    x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
    return uint32_t(x | x >> 16);
}

// A mixed table coordinate: 32-bit weighted sum, >> 15, signed 16-bit saturation,
// doubled in 16 bits so the high byte is the pixel and the low byte the fraction.
inline uint32_t mixCoordinate(int32_t own, int32_t other, int32_t g, int32_t f) {
    int32_t v = (own * g + other * f) >> 15;
    v = std::clamp(v, -32768, 32767);
    return uint32_t(uint16_t(uint32_t(v) << 1));
}

// Sampling near the right or bottom edge (never for rebuilt tables): neighbours
// beyond the picture repeat its last row or column.
uint32_t sampleAtEdge(const uint32_t* front, uint32_t width, uint32_t height, uint32_t row, uint32_t column) {
    uint32_t r0 = std::min(row >> 8, height - 1), c0 = std::min(column >> 8, width - 1);
    uint32_t r1 = std::min(r0 + 1, height - 1), c1 = std::min(c0 + 1, width - 1);
    return bilinearSample(front[r0 * width + c0], front[r0 * width + c1], front[r1 * width + c0],
                          front[r1 * width + c1], column & 255, row & 255);
}

inline uint32_t samplePortable(const uint32_t* front, uint32_t width, uint32_t height, uint32_t row,
                               uint32_t column) {
    uint32_t ri = row >> 8, ci = column >> 8;
    if (ri + 1 >= height || ci + 1 >= width) return sampleAtEdge(front, width, height, row, column);
    const uint32_t* p = front + ri * width + ci;
    return bilinearSample(p[0], p[1], p[width], p[width + 1], column & 255, row & 255);
}

}  // namespace

uint32_t bilinearSample(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
    uint64_t a = ((spread(p00) * (255 - fy) + spread(p10) * fy) >> 8) & FieldMask;
    uint64_t b = ((spread(p01) * (255 - fy) + spread(p11) * fy) >> 8) & FieldMask;
    return gather((a * (255 - fx) + b * fx) >> 8);
}

void warpPixelsPortable(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                        size_t count, uint32_t width, uint32_t height, int32_t factor) {
    const int32_t f = factor, g = 32767 - factor;
    for (size_t i = 0; i < count; ++i) {
        uint32_t row = mixCoordinate(own[i].row, other[i].row, g, f);
        uint32_t column = mixCoordinate(own[i].column, other[i].column, g, f);
        back[i] = samplePortable(front, width, height, row, column);
    }
}

#if defined(__SSE2__)
namespace {
// (g, f) in every pair of 16-bit lanes: madd gives own x g + other x f per coordinate.
inline __m128i mixWeights(int32_t factor) {
    return _mm_set1_epi32(int32_t(uint32_t(factor) << 16 | uint32_t(32767 - factor)));
}

// The mixed coordinates of four pixels as row, column pairs of 16 bits, each as
// mixCoordinate makes it.
inline __m128i mixFour(const MoveEntry* own, const MoveEntry* other, __m128i weights) {
    static_assert(sizeof(MoveEntry) == 4, "move entries are two packed int16");
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(other));
    const __m128i lo = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), 15);
    const __m128i hi = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), 15);
    return _mm_slli_epi16(_mm_packs_epi32(lo, hi), 1);
}

// One pixel: both 2-pixel pairs widened to 16-bit lanes, the vertical blend of
// all eight bytes at once, then the horizontal blend of the left and right halves.
inline uint32_t sampleSimd(const uint32_t* front, uint32_t width, uint32_t height, uint32_t row, uint32_t column) {
    uint32_t ri = row >> 8, ci = column >> 8;
    if (ri + 1 >= height || ci + 1 >= width) return sampleAtEdge(front, width, height, row, column);
    const uint32_t* p = front + ri * width + ci;
    const __m128i zero = _mm_setzero_si128();
    const int fy = int(row & 255), fx = int(column & 255);
    __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + width)), zero);
    __m128i v = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(255 - fy))),
                              _mm_mullo_epi16(bottom, _mm_set1_epi16(short(fy))));
    v = _mm_srli_epi16(v, 8);
    const short wl = short(255 - fx), wr = short(fx);
    __m128i h = _mm_mullo_epi16(v, _mm_set_epi16(wr, wr, wr, wr, wl, wl, wl, wl));
    h = _mm_srli_epi16(_mm_add_epi16(h, _mm_srli_si128(h, 8)), 8);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(h, h)));
}
}  // namespace

void warpPixelsSse2(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                    size_t count, uint32_t width, uint32_t height, int32_t factor) {
    const __m128i weights = mixWeights(factor);
    size_t i = 0;
    alignas(16) uint16_t coords[8];
    for (; i + 4 <= count; i += 4) {
        const __m128i mixed = mixFour(own + i, other + i, weights);
        _mm_store_si128(reinterpret_cast<__m128i*>(coords), mixed);
        for (size_t k = 0; k < 4; ++k) back[i + k] = sampleSimd(front, width, height, coords[2 * k], coords[2 * k + 1]);
    }
    if (i < count) warpPixelsPortable(front, back + i, own + i, other + i, count - i, width, height, factor);
}

namespace {
// Byte shuffle (within each 128-bit half) that repeats 16-bit lane `a` of the low half
// and lane `b` of the high half to all eight lanes of that half.
__attribute__((target("avx2"))) __m256i repeatLanes(int a, int b) {
    alignas(32) char control[32];
    for (int k = 0; k < 16; k += 2) {
        control[k] = char(2 * a);
        control[k + 1] = char(2 * a + 1);
        control[16 + k] = char(2 * b);
        control[16 + k + 1] = char(2 * b + 1);
    }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(control));
}

// Pixels at p and q (top-left texels; rows below are `width` on): the vertical blend
// by the row fractions, then left by 255 - fx and right by fx, as in sampleSimd.
__attribute__((target("avx2"))) inline void sampleTwoAvx2(const uint32_t* p, const uint32_t* q, uint32_t width,
                                                          __m256i fraction, __m256i rest, __m256i rowsAt,
                                                          __m256i colsAt, uint32_t* out) {
    const __m256i top = _mm256_cvtepu8_epi16(_mm_unpacklo_epi64(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))));
    const __m256i bottom = _mm256_cvtepu8_epi16(
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + width)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q + width))));
    __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(top, _mm256_shuffle_epi8(rest, rowsAt)),
                                 _mm256_mullo_epi16(bottom, _mm256_shuffle_epi8(fraction, rowsAt)));
    v = _mm256_srli_epi16(v, 8);
    // Left texel by 255 - fx (lanes 0-3 of each half), right texel by fx (lanes 4-7).
    const __m256i across =
        _mm256_blend_epi16(_mm256_shuffle_epi8(rest, colsAt), _mm256_shuffle_epi8(fraction, colsAt), 0xF0);
    __m256i h = _mm256_mullo_epi16(v, across);
    h = _mm256_srli_epi16(_mm256_add_epi16(h, _mm256_srli_si256(h, 8)), 8);
    const __m256i packed = _mm256_packus_epi16(h, h);
    out[0] = uint32_t(_mm256_cvtsi256_si32(packed));
    out[1] = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
}
}  // namespace

// Four pixels a step, two to a 256-bit register: the same products, sums and shifts
// as the SSE2 kernel in the same 16-bit lanes, so the same bytes. The fractions reach
// their lanes by byte shuffles instead of a set per pixel.
__attribute__((target("avx2"))) void warpPixelsAvx2(const uint32_t* front, uint32_t* back, const MoveEntry* own,
                                                    const MoveEntry* other, size_t count, uint32_t width,
                                                    uint32_t height, int32_t factor) {
    const __m128i weights = mixWeights(factor);
    const __m128i low = _mm_set1_epi16(0xFF);
    // Mixed coordinates are row, column pairs: pixel k's row is lane 2k, its column 2k + 1.
    const __m256i rows01 = repeatLanes(0, 2), cols01 = repeatLanes(1, 3);
    const __m256i rows23 = repeatLanes(4, 6), cols23 = repeatLanes(5, 7);
    // Largest texel position with a neighbour after it: height - 2 for rows, width - 2
    // for columns (a row of pairs: row lanes, then column lanes).
    const __m128i lastInside = _mm_set1_epi32(int32_t((width - 2) << 16 | ((height - 2) & 0xFFFF)));
    const __m128i rowStep = _mm_set1_epi32(int32_t(1u << 16 | width));
    alignas(16) uint16_t coords[8];
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i mixed = mixFour(own + i, other + i, weights);
        // Texel positions 0..255: inside when no lane lies past the last position
        // with a neighbour after it.
        const __m128i whole = _mm_srli_epi16(mixed, 8);
        const __m128i beyond = _mm_cmpgt_epi16(whole, lastInside);
        if (_mm_movemask_epi8(beyond) != 0) {
            _mm_store_si128(reinterpret_cast<__m128i*>(coords), mixed);
            for (size_t k = 0; k < 4; ++k)
                back[i + k] = sampleSimd(front, width, height, coords[2 * k], coords[2 * k + 1]);
            continue;
        }
        // row x width + column for each pixel in one multiply-add.
        alignas(16) int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_madd_epi16(whole, rowStep));
        const __m128i fraction = _mm_and_si128(mixed, low);
        const __m256i fractions = _mm256_broadcastsi128_si256(fraction);
        const __m256i rests = _mm256_broadcastsi128_si256(_mm_sub_epi16(low, fraction));
        sampleTwoAvx2(front + index[0], front + index[1], width, fractions, rests, rows01, cols01, back + i);
        sampleTwoAvx2(front + index[2], front + index[3], width, fractions, rests, rows23, cols23, back + i + 2);
    }
    if (i < count) warpPixelsPortable(front, back + i, own + i, other + i, count - i, width, height, factor);
}

bool warpAvx2Available() { return __builtin_cpu_supports("avx2"); }

void warpPixelsSimd(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                    size_t count, uint32_t width, uint32_t height, int32_t factor) {
    static const bool avx2 = warpAvx2Available();
    if (avx2)
        warpPixelsAvx2(front, back, own, other, count, width, height, factor);
    else
        warpPixelsSse2(front, back, own, other, count, width, height, factor);
}

void addPixelsSimd(uint32_t* dst, const uint32_t* src, size_t count) {
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(d, s));
    }
    addPixelsPortable(dst + i, src + i, count - i);
}

bool moveListSimdAvailable() { return true; }
#else
void warpPixelsSse2(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                    size_t count, uint32_t width, uint32_t height, int32_t factor) {
    warpPixelsPortable(front, back, own, other, count, width, height, factor);
}

void warpPixelsAvx2(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                    size_t count, uint32_t width, uint32_t height, int32_t factor) {
    warpPixelsPortable(front, back, own, other, count, width, height, factor);
}

bool warpAvx2Available() { return false; }

void warpPixelsSimd(const uint32_t* front, uint32_t* back, const MoveEntry* own, const MoveEntry* other,
                    size_t count, uint32_t width, uint32_t height, int32_t factor) {
    warpPixelsPortable(front, back, own, other, count, width, height, factor);
}

void addPixelsSimd(uint32_t* dst, const uint32_t* src, size_t count) { addPixelsPortable(dst, src, count); }

bool moveListSimdAvailable() { return false; }
#endif

void addPixelsPortable(uint32_t* dst, const uint32_t* src, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t d = dst[i], s = src[i], out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t sum = ((d >> shift) & 255) + ((s >> shift) & 255);
            out |= std::min<uint32_t>(sum, 255) << shift;
        }
        dst[i] = out;
    }
}

void warpPicture(MoveList& list, const std::vector<MoveEntry>& other, int32_t factor) {
    const size_t pixels = size_t(list.width) * list.height;
    if (pixels == 0 || other.size() != pixels || list.moveTable.size() != pixels ||
        list.frontImage.size() != pixels || list.backImage.size() != pixels)
        return;
    factor = std::clamp(factor, 0, 32767);
    warpPixelsSimd(list.frontImage.data(), list.backImage.data(), list.moveTable.data(), other.data(), pixels,
                   list.width, list.height, factor);
    std::swap(list.frontImage, list.backImage);
}
