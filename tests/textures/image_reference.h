// A slow, literal packed-image decoder used as the oracle for the fast one:
// unpacked symbol and value arrays, an int coefficient array, two float64
// arrays, and the recursive synthesis with its two full-size temporaries.
// Only for well-formed files (the fast decoder's checks are tested apart).
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace reference {

// One over the square root of 2. One factor is applied per direction, so a flat value is
// multiplied by 0.5 per step.
constexpr double C = 0.7071067811865476;

// One output pair by the smoothing rules; get(i) is L[i], det(i) is D[i].
template <typename Low, typename Det>
inline void pair(int i, int half, Low L, Det D, double& even, double& odd) {
    // At either end of the band, and wherever the detail is nonzero, the pair is the plain inverse
    // step. For example, L 200 with D 40 gives 240 C and 160 C.
    if (i == 0 || i == half - 1 || D(i) != 0) {
        even = (L(i) + D(i)) * C;
        odd = (L(i) - D(i)) * C;
        return;
    }
    // Here 1 <= i <= half - 2. The even sample leans 0.2 toward the previous low only when the
    // previous detail is zero and the next low differs, as does the one after it if present. The i
    // == half - 2 test keeps L(i + 2) inside the band.
    if (D(i - 1) == 0 && L(i + 1) != L(i) && (i == half - 2 || L(i + 2) != L(i + 1)))
        even = (0.8 * L(i) + 0.2 * L(i - 1)) * C;
    else
        even = L(i) * C;
    // The odd sample mirrors this toward the next low. The i == 1 test keeps the read of L(i - 2)
    // inside the band.
    if (D(i + 1) == 0 && L(i - 1) != L(i) && (i == 1 || L(i - 2) != L(i - 1)))
        odd = (0.8 * L(i) + 0.2 * L(i + 1)) * C;
    else
        odd = L(i) * C;
}

// Coarser levels are rebuilt first by recursing on the top-left w/2 x h/2 block. A column pass
// into T and a row pass into U then undo one level, and only the w x h block is copied back. W is
// the row stride of the whole array.
inline void synthesis(std::vector<double>& a, int W, int w, int h, int levels) {
    if (levels > 0) synthesis(a, W, w / 2, h / 2, levels - 1);
    // Only the w x h corner of T and U is written and read.
    std::vector<double> T(a.size()), U(a.size());
    int half = h / 2;
    for (int x = 0; x < w; ++x)
        for (int i = 0; i < half; ++i) {
            auto L = [&](int j) { return a[size_t(j) * W + x]; };
            // Low rows are the top half of the block and detail rows the bottom half. The row pass
            // splits columns the same way.
            auto D = [&](int j) { return a[size_t(j + half) * W + x]; };
            pair(i, half, L, D, T[size_t(2 * i) * W + x], T[size_t(2 * i + 1) * W + x]);
        }
    int hw = w / 2;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < hw; ++i) {
            auto L = [&](int j) { return T[size_t(y) * W + j]; };
            auto D = [&](int j) { return T[size_t(y) * W + j + hw]; };
            pair(i, hw, L, D, U[size_t(y) * W + 2 * i], U[size_t(y) * W + 2 * i + 1]);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) a[size_t(y) * W + x] = U[size_t(y) * W + x];
}

inline uint8_t toByte(double v) {
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    // Rounds to nearest under the default mode, so a tie such as 128.5 goes to the even 128.
    return uint8_t(std::nearbyint(v));
}

// Decodes a well-formed file into grey bytes or B, G, R, 0 quadruples.
inline std::vector<uint8_t> decode(const std::vector<uint8_t>& f) {
    auto u16 = [&](size_t o) { return f[o] | f[o + 1] << 8; };
    auto u32 = [&](size_t o) { return uint32_t(u16(o)) | uint32_t(u16(o + 2)) << 16; };
    // Little-endian after 3 leading bytes: width at 3, height at 5, depth at 7 and levels at 8.
    // Symbol counts start at 9, value counts at 21, value bits at 33, and the scales at 36.
    int W = u16(3), H = u16(5), bpp = f[7], L = f[8];
    int channels = bpp == 24 ? 3 : 1;
    size_t at = 36;
    std::vector<std::vector<double>> tables(channels);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < L + 2; ++i, at += 8) {
            uint64_t bits = 0;
            // Each scale is 8 bytes, the first byte least significant.
            for (int b = 7; b >= 0; --b) bits = bits << 8 | f[at + b];
            tables[c].push_back(std::bit_cast<double>(bits));
        }
    std::vector<std::vector<double>> planes;
    for (int c = 0; c < channels; ++c) {
        uint32_t sc = u32(9 + 4 * c), vc = u32(21 + 4 * c);
        int vb = f[33 + c];
        std::vector<int> sym(sc), val(vc);
        // Four 2-bit symbols per byte, the first in the lowest bits.
        for (uint32_t i = 0; i < sc; ++i) sym[i] = f[at + i / 4] >> (2 * (i % 4)) & 3;
        at += (sc + 3) / 4;
        for (uint32_t i = 0; i < vc; ++i)
            for (int b = 0; b < vb; ++b) {
                size_t bit = size_t(i) * vb + b;
                // Values are vb bits each, lowest bit first, and may cross byte boundaries.
                val[i] |= (f[at + bit / 8] >> (bit % 8) & 1) << b;
            }
        at += (size_t(vc) * vb + 7) / 8;
        std::vector<int> coef(size_t(W) * H);
        size_t k = 0, s = 0, v = 0;
        while (s < sc && k < coef.size()) {
            switch (sym[s]) {
                case 0:
                    coef[k] = 0;
                    break;
                case 1: {
                    ++s;
                    // The symbol after a run adds its 2 bits above the vb value bits, and run + 1
                    // zeros are written. Value 14 with length 0 gives 15 zeros. k moves by run
                    // here and by one more below.
                    int run = val[v] + (sym[s] << vb);
                    for (int j = 0; j <= run; ++j) coef[k + j] = 0;
                    k += run;
                    ++v;
                    break;
                }
                case 2:
                    coef[k] = val[v++];
                    break;
                case 3:
                    coef[k] = -val[v++];
                    break;
            }
            ++s;
            ++k;
        }
        std::vector<double> a(coef.begin(), coef.end());
        // Level l's detail bands fill the W >> l by H >> l block except its top-left quarter. In a
        // 4 x 4 at l = 0 that is columns 2 and 3 of rows 0 and 1, plus all of rows 2 and 3. A zero
        // scale gives a factor of 0 instead of a division.
        for (int l = 0; l <= L; ++l) {
            double q = tables[c][l] == 0 ? 0 : 1 / tables[c][l];
            for (int r = 0; r < (H >> l); ++r)
                for (int x = r < (H >> (l + 1)) ? (W >> (l + 1)) : 0; x < (W >> l); ++x)
                    a[size_t(r) * W + x] *= q;
        }
        // The remaining top-left block is the low band, scaled by the last table entry.
        double q = tables[c][L + 1] == 0 ? 0 : 1 / tables[c][L + 1];
        for (int r = 0; r < (H >> (L + 1)); ++r)
            for (int x = 0; x < (W >> (L + 1)); ++x) a[size_t(r) * W + x] *= q;
        // L levels of recursion make L + 1 inverse steps, so each side must divide by 2 to the
        // power L + 1.
        synthesis(a, W, W, H, L);
        planes.push_back(std::move(a));
    }
    std::vector<uint8_t> out;
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        if (channels == 1) {
            out.push_back(toByte(planes[0][i]));
            continue;
        }
        double Y = planes[0][i], U = planes[1][i], V = planes[2][i];
        double R = Y + 1.140251 * V, B = Y + 2.028398 * U;
        // Solves Y = 0.3 R + 0.59 G + 0.11 B for G, 1.694915 being 1 / 0.59.
        double G = 1.694915 * (Y - 0.3 * R - 0.11 * B);
        // Each colour pixel is four bytes: B, G, R and a zero.
        out.insert(out.end(), {toByte(B), toByte(G), toByte(R), 0});
    }
    return out;
}

}  // namespace reference
