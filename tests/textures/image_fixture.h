// Test helpers for packed images: hand-built files and natural-looking pictures.
#pragma once
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

// A packed file written field by field, independently of the encoder.
struct PackedFixture {
    uint16_t width = 2, height = 2;
    uint8_t bitsPerPixel = 8, levels = 0;
    uint8_t valueBits[3] = {8, 8, 8};
    std::vector<double> tables[3];  // L + 2 scales per channel
    std::vector<int> symbols[3];    // 0..3
    std::vector<int> values[3];     // magnitudes
    // When set, these override the counts derived from the streams.
    int64_t symbolCount[3] = {-1, -1, -1}, valueCount[3] = {-1, -1, -1};

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> f = {'T', 'S', 'T'};
        auto put = [&f](uint64_t v, int n) {
            for (int i = 0; i < n; ++i) f.push_back(uint8_t(v >> (8 * i)));
        };
        put(width, 2);
        put(height, 2);
        put(bitsPerPixel, 1);
        put(levels, 1);
        for (int c = 0; c < 3; ++c)
            put(symbolCount[c] >= 0 ? symbolCount[c] : symbols[c].size(), 4);
        for (int c = 0; c < 3; ++c) put(valueCount[c] >= 0 ? valueCount[c] : values[c].size(), 4);
        for (int c = 0; c < 3; ++c) put(valueBits[c], 1);
        const int channels = bitsPerPixel == 24 ? 3 : 1;
        for (int c = 0; c < channels; ++c)
            for (double t : tables[c]) put(std::bit_cast<uint64_t>(t), 8);
        for (int c = 0; c < channels; ++c) {
            std::vector<uint8_t> s((symbols[c].size() + 3) / 4);
            for (size_t i = 0; i < symbols[c].size(); ++i)
                s[i / 4] |= uint8_t(symbols[c][i] << (2 * (i % 4)));
            f.insert(f.end(), s.begin(), s.end());
            std::vector<uint8_t> v((values[c].size() * valueBits[c] + 7) / 8);
            for (size_t i = 0; i < values[c].size(); ++i)
                for (int b = 0; b < valueBits[c]; ++b) {
                    size_t bit = i * valueBits[c] + b;
                    if (values[c][i] >> b & 1) v[bit / 8] |= uint8_t(1 << (bit % 8));
                }
            f.insert(f.end(), v.begin(), v.end());
        }
        return f;
    }
};

// A 2x2 colour file of one colour everywhere: Y 100, U 20, V -10, which is
// R 88.6, G 98.23, B 140.57 (the decoder gives 89, 98, 141).
inline PackedFixture uniformColourFixture() {
    PackedFixture f;
    f.bitsPerPixel = 24;
    for (int c = 0; c < 3; ++c) f.tables[c] = {1, 1};
    f.symbols[0] = {2, 0, 0, 0};
    f.values[0] = {200};
    f.symbols[1] = {2, 0, 0, 0};
    f.values[1] = {40};
    f.symbols[2] = {3, 0, 0, 0};
    f.values[2] = {20};
    return f;
}

// Smooth gradients, a soft disc, hard-edged bars and mild noise: the mix of
// flat areas, edges and texture that real pictures have. Deterministic.
inline std::vector<uint8_t> naturalPicture(int w, int h, int channels, uint32_t seed = 1) {
    std::vector<uint8_t> p(size_t(w) * h * channels);
    uint32_t state = seed;
    auto noise = [&state]() {
        state = state * 1664525u + 1013904223u;
        return int(state >> 24) % 9 - 4;  // -4..4
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double fx = double(x) / w, fy = double(y) / h;
            double dx = fx - 0.6, dy = fy - 0.4;
            double disc = std::exp(-(dx * dx + dy * dy) * 30);
            bool bar = (x / (w / 8 + 1)) % 3 == 1 && fy > 0.55;
            for (int c = 0; c < channels; ++c) {
                double v = 40 + 120 * (c == 0 ? fx : c == 1 ? fy : 1 - fx) + 80 * disc;
                if (bar) v = c == 1 ? 230 : 25;
                v += noise();
                p[(size_t(y) * w + x) * channels + c] =
                    uint8_t(std::clamp(std::lround(v), 0L, 255L));
            }
        }
    return p;
}

// Peak signal-to-noise ratio in dB of two byte arrays of equal size.
inline double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}
