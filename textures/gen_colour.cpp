// Per-pixel colour operators: RGB and HSV scaling and offsets, sine curve,
// histogram equalisation and stretch, invert and bit rotation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "textures/gen_internal.h"
#include "textures/gen_ops.h"

namespace {
// One 256-entry table per channel: the result of a byte operation for every value.
struct ChannelTables {
    uint8_t t[3][256];
};
}  // namespace

// dst := tables applied to src, channel by channel.
static void mapChannels(const uint8_t* src, uint8_t* dst, const ChannelTables& tables) {
    const size_t pixels = genBufferBytes() / 3;
    for (size_t i = 0; i < pixels; ++i, src += 3, dst += 3) {
        dst[0] = tables.t[0][src[0]];
        dst[1] = tables.t[1][src[1]];
        dst[2] = tables.t[2][src[2]];
    }
}

// Builds the tables from fn(channel, value) and applies them.
template <class Fn>
static void mapBytes(int32_t src, int32_t dst, Fn fn) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    ChannelTables tables;
    for (int c = 0; c < 3; ++c) {
        for (int v = 0; v < 256; ++v) tables.t[c][v] = fn(c, v);
    }
    mapChannels(ps, pd, tables);
}

void opScaleRgb(int32_t src, int32_t dst, float kr, float kg, float kb) {
    const float k[3] = {kr, kg, kb};
    mapBytes(src, dst, [&](int c, int v) { return clamp255(float(v) * k[c]); });
}

void opAddRgb(int32_t src, int32_t dst, int32_t dr, int32_t dg, int32_t db) {
    const int64_t d[3] = {dr, dg, db};
    mapBytes(src, dst, [&](int c, int v) { return clampByte(v + d[c]); });
}

void opSineCurve(int32_t src, int32_t dst, float fr, float fg, float fb) {
    const float k[3] = {fr * GenPi, fg * GenPi, fb * GenPi};
    mapBytes(src, dst, [&](int c, int v) {
        // 127.5 (1 + sin) lies in 0..255, where clamp255 is plain truncation.
        return clamp255(127.5f * (1.0f + std::sin(float(v) * k[c])));
    });
}

void opInvert(int32_t src, int32_t dst) {
    mapBytes(src, dst, [](int, int v) { return uint8_t(255 - v); });
}

void opRotateBits(int32_t src, int32_t dst, int32_t n) {
    // Rotating a byte by n and by n + 8 is the same; other counts wrap into 0..7.
    const int shift = n & 7;
    mapBytes(src, dst, [=](int, int v) { return uint8_t((v >> (8 - shift)) | (v << shift)); });
}

// Per-channel histograms of a buffer.
static void histograms(const uint8_t* src, uint32_t hist[3][256]) {
    std::memset(hist, 0, sizeof(uint32_t) * 3 * 256);
    const size_t pixels = genBufferBytes() / 3;
    for (size_t i = 0; i < pixels; ++i, src += 3) {
        ++hist[0][src[0]];
        ++hist[1][src[1]];
        ++hist[2][src[2]];
    }
}

void opEqualize(int32_t src, int32_t dst) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    uint32_t hist[3][256];
    histograms(ps, hist);
    const float step = 255.0f / float(int64_t(TexGen.genWidth) * TexGen.genHeight);
    ChannelTables tables;
    for (int c = 0; c < 3; ++c) {
        float acc = 0.0f;
        for (int v = 0; v < 256; ++v) {
            acc += float(hist[c][v]) * step;
            tables.t[c][v] = uint8_t(int32_t(std::nearbyint(acc)));
        }
    }
    mapChannels(ps, pd, tables);
}

void opStretch(int32_t src, int32_t dst) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    uint32_t hist[3][256];
    histograms(ps, hist);
    const float area = float(int64_t(TexGen.genWidth) * TexGen.genHeight);
    ChannelTables tables;
    for (int c = 0; c < 3; ++c) {
        int lo = 255, hi = 0;
        for (int v = 0; v < 256; ++v) {
            if (hist[c][v]) {
                lo = std::min(lo, v);
                hi = v;
            }
        }
        const float step = float(hi - lo) / area;
        float acc = float(lo);
        for (int v = 0; v < 256; ++v) {
            acc += float(hist[c][v]) * step;
            tables.t[c][v] = uint8_t(int32_t(std::nearbyint(acc)));
        }
    }
    mapChannels(ps, pd, tables);
}

// The HSV operators: change (h, s, v) of every pixel with fn, clamp s to 0..1 and
// v to 0..255 and convert back. Runs of equal pixels reuse the previous result.
template <class Fn>
static void mapHsv(int32_t src, int32_t dst, Fn fn) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    const size_t pixels = genBufferBytes() / 3;
    uint8_t lastIn[3] = {0, 0, 0}, lastOut[3] = {0, 0, 0};
    bool haveLast = false;
    for (size_t i = 0; i < pixels; ++i, ps += 3, pd += 3) {
        if (haveLast && ps[0] == lastIn[0] && ps[1] == lastIn[1] && ps[2] == lastIn[2]) {
            std::memcpy(pd, lastOut, 3);
            continue;
        }
        std::memcpy(lastIn, ps, 3);
        float h, s, v;
        rgbToHsv(float(ps[0]), float(ps[1]), float(ps[2]), h, s, v);
        fn(h, s, v);
        s = s > 1.0f ? 1.0f : s >= 0.0f ? s : 0.0f;
        v = v > 255.0f ? 255.0f : v >= 0.0f ? v : 0.0f;
        float r, g, b;
        hsvToRgb(h, s, v, r, g, b);
        // r, g, b lie in 0..255, where clamp255 is plain truncation.
        lastOut[0] = clamp255(r);
        lastOut[1] = clamp255(g);
        lastOut[2] = clamp255(b);
        haveLast = true;
        std::memcpy(pd, lastOut, 3);
    }
}

void opScaleHsv(int32_t src, int32_t dst, float kh, float ks, float kv) {
    mapHsv(src, dst, [=](float& h, float& s, float& v) {
        h *= kh;
        s *= ks;
        v *= kv;
    });
}

void opAddHsv(int32_t src, int32_t dst, float dh, float ds, float dv) {
    mapHsv(src, dst, [=](float& h, float& s, float& v) {
        h += dh;
        s += ds;
        v += dv;
    });
}
