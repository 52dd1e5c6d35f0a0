// Inverse Haar transform with the zero-detail smoothing.
#include <cassert>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "textures/image.h"
#include "textures/image_internal.h"

// The smoothing rules, for low values L[i] and details D[i] of one line with
// `half` pairs: the end pairs (i = 0, half-1) and pairs with D[i] != 0 give
// (L + D) c and (L - D) c. An inner pair with D[i] = 0 gives L c twice, except
// that the even output leans 20% towards L[i-1] when D[i-1] = 0, L[i+1] differs
// from L[i] and (i = half-2 or L[i+2] differs from L[i+1]); the odd output leans
// towards L[i+1] when D[i+1] = 0, L[i-1] differs from L[i] and (i = 1 or L[i-2]
// differs from L[i-1]). With D[i] = 0, (L + D) c and (L - D) c equal L c, so the
// plain formula stands in for the "else" cases. All compares are exact.
//
// The SSE2 paths do the same IEEE operations in the same order, two lanes at a
// time, so they give the same bits as the scalar code; the compiler does not
// vectorise the selects by itself because it will not speculate the blends.
namespace {

constexpr double C = 0.7071067811865476;  // 1 / sqrt 2

// One inner pair of a line whose low values are PL apart and details PD apart (scalar).
inline void innerPair(const double* L, const double* D, long PL, long PD, bool nearFirst,
                      bool nearLast, double& even, double& odd) {
    double lv = L[0], dv = D[0];
    double a = (lv + dv) * C, b = (lv - dv) * C;
    if (dv == 0) {
        double lm = L[-PL], lp = L[PL];
        if (D[-PD] == 0 && lp != lv && (nearLast || L[2 * PL] != lp)) a = (0.8 * lv + 0.2 * lm) * C;
        if (D[PD] == 0 && lm != lv && (nearFirst || L[-2 * PL] != lm))
            b = (0.8 * lv + 0.2 * lp) * C;
    }
    even = a;
    odd = b;
}

#if defined(__SSE2__)
struct Blend {
    __m128d even, odd;
};

// Two lanes of inner pairs. lm2 and lp2 are read only when the tests need them.
template <bool NearFirst, bool NearLast>
inline Blend innerPair2(__m128d lv, __m128d dv, __m128d lm, __m128d lp, __m128d dm, __m128d dp,
                        const double* lm2, const double* lp2) {
    const __m128d c = _mm_set1_pd(C), k8 = _mm_set1_pd(0.8), k2 = _mm_set1_pd(0.2);
    const __m128d zero = _mm_setzero_pd();
    __m128d dz = _mm_cmpeq_pd(dv, zero);
    __m128d up = _mm_and_pd(_mm_and_pd(dz, _mm_cmpeq_pd(dm, zero)), _mm_cmpneq_pd(lp, lv));
    __m128d down = _mm_and_pd(_mm_and_pd(dz, _mm_cmpeq_pd(dp, zero)), _mm_cmpneq_pd(lm, lv));
    if (!NearLast) up = _mm_and_pd(up, _mm_cmpneq_pd(_mm_loadu_pd(lp2), lp));
    if (!NearFirst) down = _mm_and_pd(down, _mm_cmpneq_pd(_mm_loadu_pd(lm2), lm));
    __m128d a = _mm_mul_pd(_mm_add_pd(lv, dv), c);
    __m128d b = _mm_mul_pd(_mm_sub_pd(lv, dv), c);
    __m128d sa = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(k8, lv), _mm_mul_pd(k2, lm)), c);
    __m128d sb = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(k8, lv), _mm_mul_pd(k2, lp)), c);
    return {_mm_or_pd(_mm_and_pd(up, sa), _mm_andnot_pd(up, a)),
            _mm_or_pd(_mm_and_pd(down, sb), _mm_andnot_pd(down, b))};
}
#endif

// Vertical step for one inner pair of rows, whole rows at a time; low rows
// are LS apart, detail rows HS apart.
template <bool NearFirst, bool NearLast>
void verticalInnerRows(const double* lo, const double* hi, double* o0, double* o1, long LS, long HS,
                       int w) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 2 <= w; x += 2) {
        Blend r = innerPair2<NearFirst, NearLast>(
            _mm_loadu_pd(lo + x), _mm_loadu_pd(hi + x), _mm_loadu_pd(lo + x - LS),
            _mm_loadu_pd(lo + x + LS), _mm_loadu_pd(hi + x - HS), _mm_loadu_pd(hi + x + HS),
            NearFirst ? lo + x : lo + x - 2 * LS, NearLast ? lo + x : lo + x + 2 * LS);
        _mm_storeu_pd(o0 + x, r.even);
        _mm_storeu_pd(o1 + x, r.odd);
    }
#endif
    for (; x < w; ++x) innerPair(lo + x, hi + x, LS, HS, NearFirst, NearLast, o0[x], o1[x]);
}

// Vertical pair i into the two output rows o0 and o1.
void verticalPair(const double* lo, const double* hi, double* o0, double* o1, long LS, long HS,
                  int w, int i, int half) {
    if (i == 0 || i == half - 1) {
        for (int x = 0; x < w; ++x) {
            o0[x] = (lo[x] + hi[x]) * C;
            o1[x] = (lo[x] - hi[x]) * C;
        }
        return;
    }
    bool first = i == 1, last = i == half - 2;
    auto rows = first ? (last ? verticalInnerRows<true, true> : verticalInnerRows<true, false>)
                      : (last ? verticalInnerRows<false, true> : verticalInnerRows<false, false>);
    rows(lo, hi, o0, o1, LS, HS, w);
}

// One output pair of a row (scalar), ends included.
inline void horizontalPair(const double* L, const double* D, double* out, int i, int half) {
    if (i == 0 || i == half - 1) {
        out[2 * i] = (L[i] + D[i]) * C;
        out[2 * i + 1] = (L[i] - D[i]) * C;
        return;
    }
    innerPair(L + i, D + i, 1, 1, i == 1, i == half - 2, out[2 * i], out[2 * i + 1]);
}

// Horizontal step along one row: lows in [0, w/2), details in [w/2, w),
// outputs interleaved.
void horizontalRow(const double* t, double* out, int w) {
    const int half = w / 2;
    const double* L = t;
    const double* D = t + half;
    int i = 0;
#if defined(__SSE2__)
    // Pairs 2 .. half-3 have all four neighbours; do them two at a time.
    for (; i < 2 && i < half; ++i) horizontalPair(L, D, out, i, half);
    for (; i + 1 <= half - 3; i += 2) {
        Blend r = innerPair2<false, false>(_mm_loadu_pd(L + i), _mm_loadu_pd(D + i),
                                           _mm_loadu_pd(L + i - 1), _mm_loadu_pd(L + i + 1),
                                           _mm_loadu_pd(D + i - 1), _mm_loadu_pd(D + i + 1),
                                           L + i - 2, L + i + 2);
        _mm_storeu_pd(out + 2 * i, _mm_unpacklo_pd(r.even, r.odd));
        _mm_storeu_pd(out + 2 * i + 2, _mm_unpackhi_pd(r.even, r.odd));
    }
#endif
    for (; i < half; ++i) horizontalPair(L, D, out, i, half);
}

}  // namespace

void haarLevel(double* a, long arrayWidth, int w, int h, double* scratch) {
    const long W = arrayWidth;
    const int half = h / 2;
    // Output rows 2i and 2i+1 are written as soon as pair i is done, while
    // their two vertical rows are still in cache. That overwrites low rows
    // before their last use, so the lows are read from a copy; a detail row
    // is overwritten only after the last pair that reads it.
    double* lows = scratch;
    double* rows = scratch + long(half) * w;
    for (int r = 0; r < half; ++r) std::memcpy(lows + long(r) * w, a + r * W, sizeof(double) * w);
    for (int i = 0; i < half; ++i) {
        verticalPair(lows + long(i) * w, a + (i + half) * W, rows, rows + w, w, W, w, i, half);
        horizontalRow(rows, a + 2 * i * W, w);
        horizontalRow(rows + w, a + (2 * i + 1) * W, w);
    }
}

void haarSynthesisScratch(double* array, long arrayWidth, int w, int h, int levels,
                          double* scratch) {
    // The recursion runs coarsest first, so do the levels from the inside out.
    for (int lv = levels; lv >= 0; --lv) haarLevel(array, arrayWidth, w >> lv, h >> lv, scratch);
}

size_t haarScratchSize(int w, int h) { return size_t(w) * (h / 2 + 2); }

void haarSynthesis(std::span<double> array, int arrayWidth, int w, int h, int levels) {
    assert(levels >= 0 && levels <= ImageMaxLevels);
    assert(w % (1L << (levels + 1)) == 0 && h % (1L << (levels + 1)) == 0);
    assert(w <= arrayWidth && array.size() >= size_t(arrayWidth) * h);
    std::vector<double> scratch(haarScratchSize(w, h));
    haarSynthesisScratch(array.data(), arrayWidth, w, h, levels, scratch.data());
}
