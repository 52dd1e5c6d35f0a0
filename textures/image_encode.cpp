// Packed image encoder: Haar analysis, per-band quantisation, symbol and value streams.
#include "textures/image_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "resources/bytes.h"
#include "textures/image.h"

namespace {

// Scaling both the sum and the difference by this constant makes each analysis step orthonormal,
// so that (L + D) C and (L - D) C give the two inputs back.
constexpr double C = 0.7071067811865476;  // 1 / sqrt 2

// One analysis level: rows into low and detail halves, then columns.
void analysisLevel(double* a, long W, int w, int h, std::vector<double>& t) {
    // The row pass writes into t with the same stride W, so t must hold at least h rows of W
    // values; w and h must be even.
    const int hw = w / 2, hh = h / 2;
    for (int y = 0; y < h; ++y) {
        const double* row = a + y * W;
        double* out = t.data() + y * W;
        for (int i = 0; i < hw; ++i) {
            // Lows go to [0, hw) and details to [hw, w); for example, the pair 10, 6 gives a low
            // of 16 C ≈ 11.31 and a detail of 4 C ≈ 2.83.
            out[i] = (row[2 * i] + row[2 * i + 1]) * C;
            out[hw + i] = (row[2 * i] - row[2 * i + 1]) * C;
        }
    }
    // The column pass reads row pairs from t and writes back into a: low rows to the top half,
    // detail rows to the bottom half; because it reads only t, overwriting a cannot disturb its
    // own inputs.
    for (int i = 0; i < hh; ++i) {
        const double* r0 = t.data() + (2L * i) * W;
        const double* r1 = r0 + W;
        double* lo = a + long(i) * W;
        double* hi = a + long(hh + i) * W;
        for (int x = 0; x < w; ++x) {
            lo[x] = (r0[x] + r1[x]) * C;
            hi[x] = (r0[x] - r1[x]) * C;
        }
    }
}

// The finest quantiser step of a quality setting: 1 at 100, doubling every 16 below.
double qualityStep(int quality) { return std::exp2((100 - quality) / 16.0); }

// Visits the coefficients of one band: level 0..L details, L + 1 the low-pass.
template <typename Fn>
void forBand(int W, int H, int L, int band, Fn&& fn) {
    // The low-pass band is the top-left block that remains after L + 1 halvings; for example, W =
    // H = 64 with L = 2 gives 8 x 8.
    if (band > L) {
        for (int r = 0; r < (H >> (L + 1)); ++r)
            for (int x = 0; x < (W >> (L + 1)); ++x) fn(long(r) * W + x);
        return;
    }
    // Band b covers the wl x hl region of its level, minus the top-left w2 x h2 quadrant that
    // holds the coarser levels; for example, band 0 of 64 x 64 visits 3072 coefficients.
    int wl = W >> band, hl = H >> band, w2 = W >> (band + 1), h2 = H >> (band + 1);
    for (int r = 0; r < hl; ++r)
        for (int x = r < h2 ? w2 : 0; x < wl; ++x) fn(long(r) * W + x);
}

// Bits go into each byte least significant first, and each value is written from its lowest bit
// up; the last byte is zero-padded, so every stream ends on a whole byte.
struct BitWriter {
    std::vector<uint8_t>& out;
    uint64_t bit = 0;
    void put(unsigned value, int bits) {
        for (int b = 0; b < bits; ++b, ++bit) {
            // Because bits are written in sequence, a new byte is needed exactly when the bit
            // index reaches the vector's size.
            if ((bit >> 3) >= out.size()) out.push_back(0);
            if (value >> b & 1) out[bit >> 3] |= uint8_t(1u << (bit & 7));
        }
    }
};

// table holds one scale per band, with L + 2 entries in use; symbolCount counts 2-bit symbols and
// valueCount counts values valueBits wide.
struct ChannelStreams {
    double table[ImageMaxLevels + 2];
    std::vector<uint8_t> symbols, values;
    uint32_t symbolCount = 0, valueCount = 0;
};

// Quantises one transformed plane and writes its streams.
void encodePlane(std::vector<double>& a, int W, int H, int L, double step, int valueBits,
                 ChannelStreams& ch) {
    const int maxMagnitude = (1 << valueBits) - 1;
    // The bands together cover the whole W x H array, so every entry of q is set before the stream
    // pass.
    std::vector<int> q(a.size());
    for (int band = 0; band <= L + 1; ++band) {
        double peak = 0;
        forBand(W, H, L, band, [&](long k) { peak = std::max(peak, std::fabs(a[k])); });
        // The quality's step, coarser where the band's range would not fit the value width.
        double scale = 1 / step;
        // A band whose peak is 0 keeps 1 / step. For example, at quality 84 (step 2, scale 0.5)
        // with 8 bits, a peak of 1000 gives 500 > 255, so the scale becomes 0.255.
        if (peak * scale > maxMagnitude) scale = maxMagnitude / peak;
        ch.table[band] = scale;
        forBand(W, H, L, band, [&](long k) {
            // The clamp keeps every result within ±maxMagnitude, even where rounding would land
            // just past it.
            long n = std::lround(a[k] * scale);
            q[k] = int(std::clamp<long>(n, -maxMagnitude, maxMagnitude));
        });
    }

    // q is scanned in array order, not band by band. The symbols are 0 for one zero, 1 for a run,
    // 2 for a positive value and 3 for a negative one.
    BitWriter sym{ch.symbols}, val{ch.values};
    // A run costs two symbols and one value; single zeros cost one symbol each.
    const uint64_t runWorthFrom = (4 + valueBits) / 2 + 1;
    // The run length minus one is split into 2 high bits in the second symbol and valueBits low
    // bits in the value, so for 8 bits a run reaches 1024 zeros.
    const uint64_t longestRun = uint64_t(4) << valueBits;
    const size_t n = q.size();
    for (size_t k = 0; k < n;) {
        if (q[k] == 0) {
            size_t z = k;
            while (z < n && q[z] == 0) ++z;
            uint64_t zeros = z - k;
            // Zeros left over below runWorthFrom go out as singles; for example, 1030 zeros at 8
            // bits give one run of 1024 and then 6 single symbols.
            while (zeros >= runWorthFrom) {
                uint64_t take = std::min(zeros, longestRun);
                uint64_t r = take - 1;
                sym.put(1, 2);
                sym.put(unsigned(r >> valueBits), 2);
                val.put(unsigned(r & maxMagnitude), valueBits);
                ch.symbolCount += 2;
                ++ch.valueCount;
                zeros -= take;
            }
            for (; zeros > 0; --zeros) {
                sym.put(0, 2);
                ++ch.symbolCount;
            }
            k = z;
            continue;
        }
        // The sign goes in the symbol and the magnitude in the value stream; the magnitude here is
        // never 0.
        sym.put(q[k] > 0 ? 2 : 3, 2);
        val.put(unsigned(std::abs(q[k])), valueBits);
        ++ch.symbolCount;
        ++ch.valueCount;
        ++k;
    }
}

}  // namespace

void haarAnalysis(std::span<double> array, int arrayWidth, int w, int h, int levels) {
    // One scratch buffer serves every level, since level lv needs only h >> lv rows of arrayWidth
    // values.
    std::vector<double> t(size_t(arrayWidth) * h);
    for (int lv = 0; lv <= levels; ++lv)
        analysisLevel(array.data(), arrayWidth, w >> lv, h >> lv, t);
}

bool imageEncode(std::span<const uint8_t> pixels, int width, int height, int channels,
                 const ImageEncodeOptions& options, std::vector<uint8_t>& file,
                 std::string& error) {
    char text[160];
    // The limits match the 16-bit width and height fields of the header.
    if (width < 1 || height < 1 || width > 65535 || height > 65535) {
        std::snprintf(text, sizeof text, "size %dx%d is outside 1..65535", width, height);
        error = text;
        return false;
    }
    if (channels != 1 && channels != 3) {
        error = "pixels must have 1 or 3 channels";
        return false;
    }
    const size_t count = size_t(width) * height;
    // Bytes beyond width x height x channels are ignored.
    if (pixels.size() < count * channels) {
        error = "fewer pixel bytes than the size needs";
        return false;
    }
    if (options.quality < 1 || options.quality > 100) {
        error = "quality must be 1 to 100";
        return false;
    }
    if (options.valueBits < 1 || options.valueBits > 8) {
        error = "value bits must be 1 to 8";
        return false;
    }
    int levels = options.levels;
    if (levels < 0) {
        // The search finds the largest level count up to 4 that both sizes allow. For example, 96
        // x 64 gives 4, and 100 x 60 gives 1, since 100 is divisible by 4 but not by 8.
        for (levels = 4; levels >= 0; --levels)
            if (width % (2 << levels) == 0 && height % (2 << levels) == 0) break;
        if (levels < 0) {
            std::snprintf(text, sizeof text, "size %dx%d is odd; width and height must be even",
                          width, height);
            error = text;
            return false;
        }
    } else if (levels > ImageMaxLevels || width % (2L << levels) != 0 ||
               height % (2L << levels) != 0) {
        std::snprintf(text, sizeof text, "size %dx%d is not divisible by 2^%d, as %d levels need",
                      width, height, levels + 1, levels);
        error = text;
        return false;
    }

    // Planes: grey, or Y, U, V that the decoder's R = Y + 1.140251 V,
    // B = Y + 2.028398 U, G = 1.694915 (Y - 0.3 R - 0.11 B) turns back.
    const int planes = (channels == 1 || options.grey) ? 1 : 3;
    std::vector<double> plane[3];
    for (int c = 0; c < planes; ++c) plane[c].resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (channels == 1) {
            plane[0][i] = pixels[i];
            continue;
        }
        double r = pixels[3 * i], g = pixels[3 * i + 1], b = pixels[3 * i + 2];
        // With these Y, U and V, the decoder's formulas give r and b back, and then G = 1.694915
        // (Y - 0.3 R - 0.11 B) gives g back. A grey output rounds Y to the nearest integer, while
        // colour keeps it fractional.
        double y = 0.3 * r + g / 1.694915 + 0.11 * b;
        if (planes == 1) {
            plane[0][i] = std::nearbyint(y);
        } else {
            plane[0][i] = y;
            plane[1][i] = (b - y) / 2.028398;
            plane[2][i] = (r - y) / 1.140251;
        }
    }

    ChannelStreams streams[3];
    // All planes share the quality's step; only the per-band scales differ.
    const double step = qualityStep(options.quality);
    for (int c = 0; c < planes; ++c) {
        haarAnalysis(plane[c], width, width, height, levels);
        encodePlane(plane[c], width, height, levels, step, options.valueBits, streams[c]);
    }

    // The header takes 36 bytes: the tag, width, height, bits per pixel, levels, and three symbol
    // counts, three value counts and three value widths. Channels that are not stored get counts
    // of 0 and a width of 0.
    file.clear();
    ByteWriter out{file};
    for (uint8_t b : ImageEncoderTag) out.u8(b);
    out.u16(uint16_t(width));
    out.u16(uint16_t(height));
    out.u8(planes == 1 ? 8 : 24);
    out.u8(uint8_t(levels));
    for (int c = 0; c < 3; ++c) out.u32(streams[c].symbolCount);
    for (int c = 0; c < 3; ++c) out.u32(streams[c].valueCount);
    for (int c = 0; c < 3; ++c) out.u8(c < planes ? uint8_t(options.valueBits) : 0);
    // After the header come levels + 2 scales per plane, in band order, finest first.
    for (int c = 0; c < planes; ++c)
        for (int i = 0; i < levels + 2; ++i) out.f64(streams[c].table[i]);
    // Each plane contributes its symbol stream and then its value stream, with planes in the order
    // Y, U, V.
    for (int c = 0; c < planes; ++c) {
        file.insert(file.end(), streams[c].symbols.begin(), streams[c].symbols.end());
        file.insert(file.end(), streams[c].values.begin(), streams[c].values.end());
    }
    error.clear();
    return true;
}
