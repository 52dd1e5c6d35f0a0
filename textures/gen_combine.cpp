// Combiner operators: per-byte mixes of two buffers and the random scatter merge.
#include <algorithm>
#include <cmath>
#include <vector>

#include "textures/gen_internal.h"
#include "textures/gen_ops.h"

// Writes fn(a[i], b[i]) for every byte, in one straight loop the compiler vectorises.
template <class Fn>
static void combineBytes(int32_t a, int32_t b, int32_t dst, Fn fn) {
    const uint8_t* pa = genPixels(a);
    const uint8_t* pb = genPixels(b);
    uint8_t* pd = genPixels(dst);
    if (!pa || !pb || !pd) return;
    const size_t n = genBufferBytes();
    for (size_t i = 0; i < n; ++i) pd[i] = fn(pa[i], pb[i]);
}

// The same through a 256 x 256 table of fn's results once the buffers are large
// enough for the table to pay (fn does not vectorise).
template <class Fn>
static void combineBytesByTable(int32_t a, int32_t b, int32_t dst, Fn fn) {
    const uint8_t* pa = genPixels(a);
    const uint8_t* pb = genPixels(b);
    uint8_t* pd = genPixels(dst);
    if (!pa || !pb || !pd) return;
    const size_t n = genBufferBytes();
    if (n < size_t(2) * 65536) {
        for (size_t i = 0; i < n; ++i) pd[i] = fn(pa[i], pb[i]);
        return;
    }
    std::vector<uint8_t> table(65536);
    for (int va = 0; va < 256; ++va) {
        for (int vb = 0; vb < 256; ++vb) table[size_t(va << 8 | vb)] = fn(va, vb);
    }
    for (size_t i = 0; i < n; ++i) pd[i] = table[size_t(pa[i] << 8 | pb[i])];
}

void opMix(int32_t a, int32_t b, int32_t dst, float ka, float kb) {
    combineBytes(a, b, dst, [=](int va, int vb) { return clamp255(float(va) * ka + float(vb) * kb); });
}

void opMultiply(int32_t a, int32_t b, int32_t dst, float ka, float kb) {
    const float k = 0.00392156862745f * ka * kb;
    combineBytes(a, b, dst, [=](int va, int vb) { return clamp255(float(va * vb) * k); });
}

void opDarker(int32_t a, int32_t b, int32_t dst, float ka, float kb) {
    combineBytes(a, b, dst, [=](int va, int vb) {
        return uint8_t(float(vb) * kb <= float(va) * ka ? vb : va);
    });
}

void opLighter(int32_t a, int32_t b, int32_t dst, float ka, float kb) {
    combineBytes(a, b, dst, [=](int va, int vb) {
        return uint8_t(float(va) * ka <= float(vb) * kb ? vb : va);
    });
}

void opXor(int32_t a, int32_t b, int32_t dst, float ka, float kb) {
    combineBytesByTable(a, b, dst, [=](int va, int vb) {
        return uint8_t(truncToInt(float(va) * ka) ^ truncToInt(float(vb) * kb));
    });
}

void opOr(int32_t a, int32_t b, int32_t dst, float ka, float kb) {
    combineBytesByTable(a, b, dst, [=](int va, int vb) {
        return uint8_t(truncToInt(float(va) * ka) | truncToInt(float(vb) * kb));
    });
}

void opAnd(int32_t a, int32_t b, int32_t dst, float ka, float kb) {
    combineBytesByTable(a, b, dst, [=](int va, int vb) {
        return uint8_t(truncToInt(float(va) * ka) & truncToInt(float(vb) * kb));
    });
}

// Pixels taken from one source: round(W H s(1.5 w)), halves to even. Negative and
// NaN weights take none; the count is limited to 64 W H so that absurd weights end.
static int64_t scatterCount(float weight) {
    const double area = double(TexGen.genWidth) * double(TexGen.genHeight);
    const double v = area * double(1.5f * weight);
    if (!(v > 0.0)) return 0;
    return int64_t(std::nearbyint(std::min(v, 64.0 * area)));
}

void opScatterMerge(int32_t a, int32_t b, int32_t dst, float wa, float wb) {
    const uint8_t* pa = genPixels(a);
    const uint8_t* pb = genPixels(b);
    uint8_t* pd = genPixels(dst);
    if (!pa || !pb || !pd) return;
    uint8_t* scratch = TexGen.genBuffers[GenScratchBuffer].data();
    std::memset(scratch, 127, genBufferBytes());
    TexGen.genSeed = 0x2B49C6Au;
    const int64_t na = scatterCount(wa), nb = scatterCount(wb);
    const int32_t mx = TexGen.genMaskX, my = TexGen.genMaskY;
    const size_t w = size_t(TexGen.genWidth);
    auto copyPixel = [&](const uint8_t* from, int32_t x, int32_t y) {
        const size_t at = 3 * (size_t(y) * w + size_t(x));
        // from may be the scratch buffer itself (a or b = 5): a plain byte copy.
        for (size_t c = 0; c < 3; ++c) scratch[at + c] = from[at + c];
    };
    // The draws interleave exactly as written: each statement draws once, in order.
    for (int64_t i = 0, j = 0; i < na || j < nb;) {
        if (i < na) {
            const int32_t x1 = (genRandom() >> 1) & mx;
            const int32_t y1 = genRandom() & my;
            copyPixel(pa, x1, y1);
            const int32_t x2 = genRandom() & mx;
            const int32_t y2 = (genRandom() >> 2) & my;
            copyPixel(pa, x2, y2);
            ++i;
        }
        if (j < nb) {
            const int32_t y1 = (genRandom() >> 1) & my;
            const int32_t x1 = genRandom() & mx;
            copyPixel(pb, x1, y1);
            const int32_t y2 = genRandom() & my;
            const int32_t x2 = (genRandom() >> 2) & mx;
            copyPixel(pb, x2, y2);
            ++j;
        }
    }
    genCopyFromScratch(pd);
}
