// Packed image decoder: streams to coefficients, dequantisation, synthesis and
// the grey or Y, U, V output conversion, all on a file held in memory.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "resources/bytes.h"
#include "textures/image.h"
#include "textures/image_internal.h"

namespace {

// Magnitudes of `bits` bits packed least-significant-bit first.
struct ValueStream {
    const uint8_t* data;
    uint64_t bytes;
    int bits;
};

// Value i of the stream; i must be below the stored count, so its bits lie in
// the stream. Bytes is the common 8-bit case, chosen at compile time.
template <bool Bytes>
inline unsigned valueAt(const ValueStream& values, uint64_t i) {
    if (Bytes) return values.data[i];
    uint64_t bit = i * values.bits;
    uint64_t at = bit >> 3;
    unsigned word = values.data[at];
    if (at + 1 < values.bytes) word |= unsigned(values.data[at + 1]) << 8;
    return (word >> (bit & 7)) & ((1u << values.bits) - 1);
}

// What one symbol byte holds when read as four symbols: where each symbol's
// value lies after the first unused one, how many values the byte uses, and
// whether any symbol starts a zero run (the byte then takes the slow path).
struct SymbolQuad {
    uint8_t offset[4];
    uint8_t count;
    bool hasRun;
};

constexpr std::array<SymbolQuad, 256> makeSymbolQuads() {
    std::array<SymbolQuad, 256> table{};
    for (int b = 0; b < 256; ++b) {
        SymbolQuad q{};
        for (int j = 0; j < 4; ++j) {
            int symbol = (b >> (2 * j)) & 3;
            q.hasRun = q.hasRun || symbol == 1;
            q.offset[j] = symbol ? q.count : 0;
            q.count += symbol ? 1 : 0;
        }
        table[b] = q;
    }
    return table;
}

constexpr std::array<SymbolQuad, 256> SymbolQuads = makeSymbolQuads();

// Expands one channel's symbols into the coefficient array, handing each
// finished row of `width` coefficients to rowDone (the dequantisation, done
// while the row is still in cache). Every read is checked against the counts;
// the symbols must fill the array. Symbols 0, 2 and 3 take the same
// branch-free path (a value is read for 0 too, from a clamped index, and
// multiplied by 0), because a switch on random symbols costs more in
// mispredictions than all the rest.
template <bool Bytes, typename RowDone>
bool expandChannel(const uint8_t* symbols, uint32_t symbolCount, const ValueStream& values,
                   uint32_t valueCount, double* coef, uint64_t total, int width, int channel,
                   RowDone&& rowDone, std::string& error) {
    static constexpr double sign[4] = {0, 0, 1, -1};
    static const uint8_t noValues[1] = {0};
    const ValueStream readable = valueCount ? values : ValueStream{noValues, 1, values.bits};
    const uint32_t lastValue = valueCount ? valueCount - 1 : 0;
    char text[200];
    uint64_t k = 0;
    uint32_t s = 0, v = 0;
    auto symbolAt = [symbols](uint32_t i) { return (symbols[i >> 2] >> ((i & 3) * 2)) & 3u; };
    int row = 0;
    uint64_t rowEnd = uint64_t(width);
    while (k < total) {
        while (k >= rowEnd) {
            rowDone(row++);
            rowEnd += width;
        }
        // Four symbols of one byte without a zero run, with their values all
        // stored: nothing to check inside, and the four stores do not wait on
        // each other. Bytes with a run, and the ends, go one symbol at a time.
        if ((s & 3) == 0 && symbolCount - s >= 4 && total - k >= 4 && valueCount - v >= 4) {
            const uint8_t b = symbols[s >> 2];
            const SymbolQuad& quad = SymbolQuads[b];
            if (!quad.hasRun) {
                for (int j = 0; j < 4; ++j)
                    coef[k + j] = sign[(b >> (2 * j)) & 3] *
                                  double(valueAt<Bytes>(values, v + quad.offset[j]));
                v += quad.count;
                s += 4;
                k += 4;
                continue;
            }
        }
        if (s >= symbolCount) {
            std::snprintf(text, sizeof text,
                          "channel %d: the %u symbols end at coefficient %llu of %llu", channel,
                          symbolCount, (unsigned long long)k, (unsigned long long)total);
            error = text;
            return false;
        }
        unsigned symbol = symbolAt(s);
        if ((symbol != 0) & (v >= valueCount)) {
            std::snprintf(text, sizeof text,
                          "channel %d: symbol %u needs value %u but only %u are stored", channel, s,
                          v, valueCount);
            error = text;
            return false;
        }
        unsigned value = valueAt<Bytes>(readable, v < lastValue ? v : lastValue);
        if (symbol != 1) {
            coef[k] = sign[symbol] * double(value);
            v += symbol != 0;
            ++s;
            ++k;
            continue;
        }
        // Zero run: the next symbol holds the high bits of its length.
        if (s + 1 >= symbolCount) {
            std::snprintf(text, sizeof text,
                          "channel %d: zero run at symbol %u has no length symbol", channel, s);
            error = text;
            return false;
        }
        uint64_t run = value + (uint64_t(symbolAt(s + 1)) << values.bits);
        if (k + run >= total) {
            std::snprintf(text, sizeof text,
                          "channel %d: zero run of %llu at coefficient %llu passes the end "
                          "of the %llu coefficients",
                          channel, (unsigned long long)(run + 1), (unsigned long long)k,
                          (unsigned long long)total);
            error = text;
            return false;
        }
        std::memset(coef + k, 0, (run + 1) * sizeof(double));
        k += run + 1;
        s += 2;
        ++v;
    }
    while (k >= rowEnd && rowEnd <= total) {
        rowDone(row++);
        rowEnd += width;
    }
    return true;
}

// The reciprocals of a channel's quantiser scales (0 for a zero scale):
// q[0..L] for the detail bands, q[L+1] for the low-pass band.
struct Reciprocals {
    double q[ImageMaxLevels + 2];
};

Reciprocals reciprocals(const double* table, int L) {
    Reciprocals r;
    for (int i = 0; i < L + 2; ++i) r.q[i] = table[i] == 0 ? 0.0 : 1 / table[i];
    return r;
}

// Dequantises row r: multiplies each coefficient by its band's reciprocal.
// Row r belongs to the detail rows of the level l with H >> (l+1) <= r < H >> l
// (or to the low-pass rows); from column 0 it crosses the bands of level l (or
// the low-pass band), then of levels l-1, ..., 0, each ending at W >> level.
void dequantiseRow(double* a, int W, int H, int L, const Reciprocals& rec, int r) {
    double* row = a + long(r) * W;
    int level = 0;
    while (level <= L && r < (H >> (level + 1))) ++level;  // level L + 1: low-pass rows
    int x = 0;
    for (int l = level; l >= 0; --l) {
        const int end = l == L + 1 ? W >> (L + 1) : W >> l;
        const double q = rec.q[l];
        for (; x < end; ++x) row[x] *= q;
    }
}

#if defined(__SSE2__)
// imageByte on two lanes: clamp (max and min give 0 for NaN as the scalar
// compares do), then round by the same magic number; the integer is then the
// low bits of the sum, so subtracting the magic's bits leaves it in each lane.
inline __m128i byteLanes(__m128d v) {
    const __m128d magic = _mm_set1_pd(6755399441055744.0);
    v = _mm_min_pd(_mm_max_pd(v, _mm_setzero_pd()), _mm_set1_pd(255.0));
    return _mm_sub_epi64(_mm_castpd_si128(_mm_add_pd(v, magic)), _mm_castpd_si128(magic));
}
#endif

void convertGrey(const double* y, size_t n, uint8_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        __m128i a = _mm_shuffle_epi32(byteLanes(_mm_loadu_pd(y + i)), _MM_SHUFFLE(3, 1, 2, 0));
        __m128i b = _mm_shuffle_epi32(byteLanes(_mm_loadu_pd(y + i + 2)), _MM_SHUFFLE(3, 1, 2, 0));
        __m128i four = _mm_unpacklo_epi64(a, b);  // four int32 of 0..255
        __m128i packed = _mm_packus_epi16(_mm_packs_epi32(four, four), _mm_setzero_si128());
        uint32_t word = uint32_t(_mm_cvtsi128_si32(packed));
        std::memcpy(out + i, &word, 4);
    }
#endif
    for (; i < n; ++i) out[i] = imageByte(y[i]);
}

// R = Y + 1.140251 V; B = Y + 2.028398 U; G = 1.694915 (Y - 0.3 R - 0.11 B);
// pixels B, G, R, 0.
void convertYuv(const double* y, const double* u, const double* v, size_t n, uint8_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128d kv = _mm_set1_pd(1.140251), ku = _mm_set1_pd(2.028398);
    const __m128d kg = _mm_set1_pd(1.694915), kr = _mm_set1_pd(0.3), kb = _mm_set1_pd(0.11);
    for (; i + 2 <= n; i += 2) {
        __m128d Y = _mm_loadu_pd(y + i), U = _mm_loadu_pd(u + i), V = _mm_loadu_pd(v + i);
        __m128d r = _mm_add_pd(Y, _mm_mul_pd(kv, V));
        __m128d b = _mm_add_pd(Y, _mm_mul_pd(ku, U));
        __m128d g = _mm_mul_pd(kg, _mm_sub_pd(_mm_sub_pd(Y, _mm_mul_pd(kr, r)), _mm_mul_pd(kb, b)));
        __m128i px = _mm_or_si128(byteLanes(b), _mm_or_si128(_mm_slli_epi64(byteLanes(g), 8),
                                                             _mm_slli_epi64(byteLanes(r), 16)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i),
                         _mm_shuffle_epi32(px, _MM_SHUFFLE(3, 1, 2, 0)));
    }
#endif
    for (; i < n; ++i) {
        double Y = y[i], U = u[i], V = v[i];
        double r = Y + 1.140251 * V;
        double b = Y + 2.028398 * U;
        double g = 1.694915 * (Y - 0.3 * r - 0.11 * b);
        out[4 * i + 0] = imageByte(b);
        out[4 * i + 1] = imageByte(g);
        out[4 * i + 2] = imageByte(r);
        out[4 * i + 3] = 0;
    }
}

bool fail(ImageHeader& header, std::string& error, const std::string& text) {
    header = ImageHeader{};
    error = text;
    return false;
}

}  // namespace

ImageLayout imageLayout(const ImageHeader& h) {
    ImageLayout lay;
    int channels = imageChannels(h);
    uint64_t at = lay.tableOffset + uint64_t(channels) * (h.levels + 2) * 8;
    for (int c = 0; c < channels; ++c) {
        lay.symbolOffset[c] = at;
        lay.symbolBytes[c] = (uint64_t(h.symbolCount[c]) + 3) / 4;
        at += lay.symbolBytes[c];
        lay.valueOffset[c] = at;
        lay.valueBytes[c] = (uint64_t(h.valueCount[c]) * h.valueBits[c] + 7) / 8;
        at += lay.valueBytes[c];
    }
    lay.fileBytes = at;
    return lay;
}

bool imageDecode(std::span<const uint8_t> file, ImageHeader& header, std::vector<uint8_t>& pixels,
                 bool allocate, std::string& error) {
    char text[200];
    ImageHeader h;
    if (file.empty()) return fail(header, error, "the file is missing or empty");
    if (!imageParseHeader(file, h)) {
        std::snprintf(text, sizeof text, "the file has %zu bytes, fewer than the %zu-byte header",
                      file.size(), ImageHeaderSize);
        return fail(header, error, text);
    }
    std::string bad = imageCheckHeader(h);
    if (!bad.empty()) return fail(header, error, bad);

    ImageLayout lay = imageLayout(h);
    if (lay.fileBytes > file.size()) {
        std::snprintf(text, sizeof text, "tables and streams need %llu bytes but the file has %zu",
                      (unsigned long long)lay.fileBytes, file.size());
        return fail(header, error, text);
    }
    const int channels = imageChannels(h);
    const int W = h.width, H = h.height, L = h.levels;
    const uint64_t total = uint64_t(W) * H;
    // A symbol covers one coefficient, a run pair at most 4 x 2^bits; refusing
    // streams that cannot fill the array keeps a tiny file from asking for a
    // huge allocation.
    for (int c = 0; c < channels; ++c) {
        if ((uint64_t(h.symbolCount[c]) << (h.valueBits[c] + 1)) < total) {
            std::snprintf(text, sizeof text,
                          "channel %d: %u symbols cannot fill %dx%d coefficients", c,
                          h.symbolCount[c], W, H);
            return fail(header, error, text);
        }
    }
    const size_t outBytes = imagePixelBytes(h);
    if (!allocate && pixels.size() < outBytes) {
        std::snprintf(text, sizeof text, "the pixel buffer holds %zu bytes, the picture needs %zu",
                      pixels.size(), outBytes);
        return fail(header, error, text);
    }

    // Every coefficient is written by the expansion, so nothing is cleared first.
    ImageWorkArray plane[3];
    ImageWorkArray scratch = makeImageWorkArray(haarScratchSize(W, H));
    const std::string noMemory =
        "not enough memory to decode " + std::to_string(W) + "x" + std::to_string(H) + " pixels";
    if (!scratch) return fail(header, error, noMemory);
    for (int c = 0; c < channels; ++c) {
        double table[ImageMaxLevels + 2];
        ByteReader scales{file.data() + lay.tableOffset + size_t(c) * (L + 2) * 8, size_t(L + 2) * 8};
        for (int i = 0; i < L + 2; ++i) table[i] = scales.f64();

        plane[c] = makeImageWorkArray(total);
        if (!plane[c]) return fail(header, error, noMemory);
        ValueStream values{file.data() + lay.valueOffset[c], lay.valueBytes[c], h.valueBits[c]};
        const Reciprocals rec = reciprocals(table, L);
        double* a = plane[c].get();
        auto rowDone = [a, W, H, L, &rec](int r) { dequantiseRow(a, W, H, L, rec, r); };
        const uint8_t* symbols = file.data() + lay.symbolOffset[c];
        bool ok = h.valueBits[c] == 8
                      ? expandChannel<true>(symbols, h.symbolCount[c], values, h.valueCount[c], a,
                                            total, W, c, rowDone, error)
                      : expandChannel<false>(symbols, h.symbolCount[c], values, h.valueCount[c], a,
                                             total, W, c, rowDone, error);
        if (!ok) return fail(header, error, error);
        haarSynthesisScratch(plane[c].get(), W, W, H, L, scratch.get());
    }

    if (allocate) {
        // The one allocation here that could throw; keep it inside the module.
        try {
            pixels.resize(outBytes);
        } catch (const std::bad_alloc&) {
            return fail(header, error, noMemory);
        }
    }
    if (channels == 1)
        convertGrey(plane[0].get(), total, pixels.data());
    else
        convertYuv(plane[0].get(), plane[1].get(), plane[2].get(), total, pixels.data());
    header = h;
    error.clear();
    return true;
}
