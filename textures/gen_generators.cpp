// Generator operators: value noise, plasma, fractal noise, radial gradient, fill,
// checker board and soft blobs. Each overwrites its destination buffer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "textures/gen_internal.h"
#include "textures/gen_ops.h"

// Draws the value of one grid point: (range - 1) AND genRandom, low 8 bits.
static uint8_t gridValue(uint32_t mask) {
    return uint8_t(mask & uint32_t(genRandom()));
}

void opNoise(int32_t dst, int32_t cell, int32_t seed, int32_t range, bool colour) {
    uint8_t* out = genPixels(dst);
    if (!out) return;
    if (cell < 1) cell = 1;
    std::memset(out, 0, genBufferBytes());
    if (seed != 0) TexGen.genSeed = uint32_t(seed);
    const int64_t w = TexGen.genWidth, h = TexGen.genHeight;
    const uint32_t mx = uint32_t(TexGen.genMaskX), my = uint32_t(TexGen.genMaskY);
    const uint32_t mask = (uint32_t(range) - 1u) & 0xFFu;

    for (int64_t y = 0; y < h; y += cell) {
        for (int64_t x = 0; x < w; x += cell) {
            uint8_t* p = out + 3 * (y * w + x);
            p[0] = gridValue(mask);
            p[1] = colour ? gridValue(mask) : p[0];
            p[2] = colour ? gridValue(mask) : p[0];
        }
    }
    // A zero mask leaves only zeros to interpolate between.
    if (cell == 1 || mask == 0) return;

    // Within one cell, offsets i and i + W write the same column and the later one
    // wins, so only the last W offsets of a cell (and the last H rows) can show.
    const int64_t i0 = std::max<int64_t>(0, int64_t(cell) - w);
    const int64_t j0 = std::max<int64_t>(0, int64_t(cell) - h);
    const float inv = 1.0f / float(cell);
    std::vector<float> wx(static_cast<size_t>(cell - i0)), wy(static_cast<size_t>(cell - j0));
    for (int64_t i = i0; i < cell; ++i) wx[size_t(i - i0)] = cosineWeight(float(i) * inv);
    for (int64_t j = j0; j < cell; ++j) wy[size_t(j - j0)] = cosineWeight(float(j) * inv);

    const int channels = colour ? 3 : 1;
    for (int64_t y = 0; y < h; y += cell) {
        for (int64_t x = 0; x < w; x += cell) {
            // The corners are read before the cell is written: when cell does not divide
            // the size they may be pixels an earlier cell interpolated.
            const uint32_t xa = uint32_t(x), xb = uint32_t(x + cell) & mx;
            const uint32_t ya = uint32_t(y), yb = uint32_t(y + cell) & my;
            uint8_t c00[3], c10[3], c01[3], c11[3];
            std::memcpy(c00, out + 3 * (ya * w + xa), 3);
            std::memcpy(c10, out + 3 * (ya * w + xb), 3);
            std::memcpy(c01, out + 3 * (yb * w + xa), 3);
            std::memcpy(c11, out + 3 * (yb * w + xb), 3);
            for (int64_t j = j0; j < cell; ++j) {
                const float fy1 = wy[size_t(j - j0)], fy0 = 1.0f - fy1;
                uint8_t* row = out + 3 * w * int64_t(uint32_t(y + j) & my);
                for (int64_t i = i0; i < cell; ++i) {
                    const float fx1 = wx[size_t(i - i0)], fx0 = 1.0f - fx1;
                    const float w00 = fx0 * fy0, w10 = fx1 * fy0, w01 = fx0 * fy1, w11 = fx1 * fy1;
                    uint8_t* p = row + 3 * int64_t(uint32_t(x + i) & mx);
                    for (int c = 0; c < channels; ++c) {
                        p[c] = clamp255(float(c00[c]) * w00 + float(c10[c]) * w10 +
                                        float(c01[c]) * w01 + float(c11[c]) * w11);
                    }
                    if (!colour) p[1] = p[2] = p[0];
                }
            }
        }
    }
}

void opPlasma(int32_t dst, float fx, float fy, float amplitude) {
    uint8_t* out = genPixels(dst);
    if (!out) return;
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const float a = amplitude * 0.00390625f;
    std::vector<float> waveX(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) waveX[size_t(x)] = 63.5f * std::sin(float(x) * fx);
    for (int32_t y = 0; y < h; ++y) {
        const float s = 127.0f + 63.5f * std::sin(float(y) * fy);
        uint8_t* p = out + size_t(3) * size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x, p += 3) {
            p[0] = p[1] = p[2] = truncLow8((waveX[size_t(x)] + s) * a);
        }
    }
}

void opFractalNoise(int32_t dst, int32_t cell, int32_t seed, int32_t amplitude,
                    int32_t persistence, int32_t octaves, bool colour) {
    uint8_t* out = genPixels(dst);
    if (!out) return;
    if (cell < 1) cell = 1;
    // Range 1: clears dst and sets the seed, drawing as a noise run does.
    opNoise(dst, cell, seed, 1, colour);
    const uint8_t* scratch = TexGen.genBuffers[GenScratchBuffer].data();
    const size_t n = genBufferBytes();
    for (int32_t octave = 1; octave < octaves; ++octave) {
        amplitude = int32_t((uint32_t(amplitude) * uint32_t(persistence)) >> 8);
        if (amplitude <= 0) break;
        cell >>= 1;
        if (cell == 0) break;
        opNoise(GenScratchBuffer, cell, 0, amplitude, colour);
        for (size_t i = 0; i < n; ++i) out[i] = uint8_t(std::min(255, out[i] + scratch[i]));
    }
}

void opRadial(int32_t dst, float k) {
    uint8_t* out = genPixels(dst);
    if (!out) return;
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int32_t hw = w / 2, hh = h / 2;
    const float s = k * 180.0f;
    const float invW = hw > 0 ? 1.0f / float(hw) : 0.0f;
    const float invH = hh > 0 ? 1.0f / float(hh) : 0.0f;
    std::vector<float> squareX(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) {
        const float fx = float(x - hw) * invW;
        squareX[size_t(x)] = fx * fx;
    }
    for (int32_t y = 0; y < h; ++y) {
        const float fy = float(y - hh) * invH;
        const float squareY = fy * fy;
        uint8_t* p = out + size_t(3) * size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x, p += 3) {
            const float v = 255.0f - s * fastSqrt(squareX[size_t(x)] + squareY);
            p[0] = p[1] = p[2] = v > 255.0f ? 255 : v >= 0.0f ? uint8_t(int32_t(v)) : 0;
        }
    }
}

void opFill(int32_t dst, int32_t r, int32_t g, int32_t b) {
    uint8_t* out = genPixels(dst);
    if (!out) return;
    const size_t pixels = genBufferBytes() / 3;
    const uint8_t colour[3] = {uint8_t(r), uint8_t(g), uint8_t(b)};
    for (size_t i = 0; i < pixels; ++i) std::memcpy(out + 3 * i, colour, 3);
}

void opChecker(int32_t dst, int32_t cellWidth, int32_t cellHeight, int32_t ar, int32_t ag,
               int32_t ab, int32_t br, int32_t bg, int32_t bb) {
    uint8_t* out = genPixels(dst);
    if (!out) return;
    if (cellWidth < 1) cellWidth = 1;
    if (cellHeight < 1) cellHeight = 1;
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const uint8_t colourA[3] = {uint8_t(ar), uint8_t(ag), uint8_t(ab)};
    const uint8_t colourB[3] = {uint8_t(br), uint8_t(bg), uint8_t(bb)};
    // A toggle takes the first colour of the pair and exchanges the pair. Every row
    // toggles at x = 0, so a row depends only on the pair's order at its start: build
    // both possible rows once.
    std::vector<uint8_t> rows[2];
    for (int order = 0; order < 2; ++order) {
        const uint8_t* first = order ? colourB : colourA;
        const uint8_t* second = order ? colourA : colourB;
        rows[order].resize(size_t(3) * size_t(w));
        const uint8_t* current = first;
        for (int32_t x = 0; x < w; ++x) {
            if (x % cellWidth == 0) {
                current = first;
                std::swap(first, second);
            }
            std::memcpy(&rows[order][size_t(3) * size_t(x)], current, 3);
        }
    }
    const int32_t togglesPerRow = (w - 1) / cellWidth + 1;
    const bool extraToggle = (w / cellWidth) % 2 == 0 && w % cellWidth != 0;
    const bool rowSwaps = (togglesPerRow + (extraToggle ? 1 : 0)) % 2 != 0;
    int order = 0;  // 0: the pair is (A, B); 1: (B, A)
    for (int32_t y = 0; y < h; ++y) {
        if (y % cellHeight == 0) order ^= 1;
        std::memcpy(out + size_t(3) * size_t(y) * size_t(w), rows[order].data(), rows[order].size());
        if (rowSwaps) order ^= 1;
    }
}

namespace {
struct Blob {
    int32_t px, py;
    float intensity[3];
};
}  // namespace

// One blob intensity: 150 (0.1 + (genRandom AND 255) / 255).
static float blobIntensity() {
    return 150.0f * (0.1f + float(genRandom() & 255) * 0.00392156862745f);
}

void opBlobs(int32_t dst, int32_t seed, int32_t count, bool colour) {
    uint8_t* out = genPixels(dst);
    if (!out) return;
    constexpr int32_t maxBlobs = 16;
    count = std::clamp(count, 0, maxBlobs);
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    TexGen.genSeed = uint32_t(seed);
    Blob blobs[maxBlobs];
    for (int32_t n = 0; n < count; ++n) {
        Blob& blob = blobs[n];
        blob.px = ((genRandom() * w) >> 8) & TexGen.genMaskX;
        blob.py = ((genRandom() * h) >> 8) & TexGen.genMaskY;
        blob.intensity[0] = blobIntensity();
        blob.intensity[1] = colour ? blobIntensity() : blob.intensity[0];
        blob.intensity[2] = colour ? blobIntensity() : blob.intensity[0];
    }
    const float r2 = 0.333333f * float(w) * float(h);
    const float invR2 = 1.0f / r2;
    // Squared horizontal distances of every column to every blob.
    std::vector<int32_t> squareX(size_t(count) * size_t(w));
    for (int32_t n = 0; n < count; ++n) {
        for (int32_t x = 0; x < w; ++x) {
            const int32_t dx = blobs[n].px - x;
            squareX[size_t(n) * size_t(w) + size_t(x)] = dx * dx;
        }
    }
    // Point by point over whole rows: each pixel still sums its points in order, and
    // the loop over x has no dependencies, so it vectorises.
    std::vector<float> sums(size_t(3) * size_t(w));
    for (int32_t y = 0; y < h; ++y) {
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (int32_t n = 0; n < count; ++n) {
            const int32_t dy = blobs[n].py - y;
            const int32_t* sx = &squareX[size_t(n) * size_t(w)];
            const float* intensity = blobs[n].intensity;
            float* red = &sums[0];
            float* green = &sums[size_t(w)];
            float* blue = &sums[size_t(2) * size_t(w)];
            for (int32_t x = 0; x < w; ++x) {
                const float d = float(dy * dy + sx[x]) * invR2;
                const float f = 1.0f - 2.444444f * d + 1.888888f * d * d - 0.444444f * d * d * d;
                red[x] += intensity[0] * f;
                if (colour) {
                    green[x] += intensity[1] * f;
                    blue[x] += intensity[2] * f;
                }
            }
        }
        uint8_t* p = out + size_t(3) * size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x, p += 3) {
            for (int c = 0; c < 3; ++c) p[c] = clamp255(sums[size_t(colour ? c : 0) * size_t(w) + size_t(x)]);
        }
    }
}
