// Distortion operators: sine warp, twirl, displacement, log-polar, tunnel, 2 x 2
// tiling, shift, jitter and kaleidoscope. They read the source at moved positions.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "textures/gen_internal.h"
#include "textures/gen_ops.h"

// Operators that write their result here and finish with genCopyFromScratch still work when dst is
// src; the others copy the source here first and sample only that copy.
static uint8_t* scratchPixels() {
    return TexGen.genBuffers[GenScratchBuffer].data();
}

void opSineWarp(int32_t src, int32_t dst, float fy, float ay, float fx, float ax) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    // The source is copied before any output is written, because pd may be the same buffer as ps.
    genCopyToScratch(ps);
    const uint8_t* s = scratchPixels();
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    // The vertical offset depends only on the column and the horizontal one only on the row, so
    // each is computed once per column or row. Example: row 0 has ox = 0, so its pixels move only
    // vertically.
    std::vector<float> waveY(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) waveY[size_t(x)] = std::sin(float(x) * fx) * ax;
    for (int32_t y = 0; y < h; ++y) {
        const float ox = std::sin(float(y) * fy) * ay;
        uint8_t* out = pd + size_t(3) * size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            sampleBuffer(s, float(x) + ox, float(y) + waveY[size_t(x)], out + 3 * size_t(x));
        }
    }
}

void opTwirl(int32_t src, int32_t dst, float twist, float scale) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    genCopyToScratch(ps);
    const uint8_t* s = scratchPixels();
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int32_t hw = w / 2, hh = h / 2;
    // For a 256 x 256 buffer with scale 1, inv = 1 / sqrt(131072) ≈ 0.00276.
    const float inv = 1.0f / (std::sqrt(float(2 * int64_t(w) * h)) * scale);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t dy = y - hh;
        uint8_t* out = pd + size_t(3) * size_t(y) * size_t(w);
        const uint8_t* in = s + size_t(3) * size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t dx = x - hw;
            // t is how far inside the disc of radius hw the pixel lies. Pixels on or outside its
            // edge are copied unchanged; inside, the rotation angle grows with t squared, so it is
            // largest at the centre.
            const float t = float(hw) - fastSqrt(float(dx * dx + dy * dy));
            if (t <= 0.0f) {
                std::memmove(out + 3 * size_t(x), in + 3 * size_t(x), 3);
                continue;
            }
            const float a = twist * t * t * inv;
            const float ca = std::cos(a), sa = std::sin(a);
            sampleBuffer(s, float(dx) * ca - float(dy) * sa + float(hw),
                         float(dx) * sa + float(dy) * ca + float(hh), out + 3 * size_t(x));
        }
    }
}

void opDisplace(int32_t src, int32_t map, int32_t dst, float kx, float ky) {
    const uint8_t* ps = genPixels(src);
    const uint8_t* pm = genPixels(map);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pm || !pd) return;
    // The result goes to scratch and is copied to dst at the end, so src or map may also be dst.
    uint8_t* s = scratchPixels();
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    // Each offset depends only on a byte value, so 256 of each are precomputed.
    float offsetX[256], offsetY[256];
    for (int v = 0; v < 256; ++v) {
        offsetX[v] = float(v) * kx;
        offsetY[v] = float(v) * ky;
    }
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const size_t at = size_t(3) * (size_t(y) * size_t(w) + size_t(x));
            // The brightest channel of the map pixel chooses the offset. Example: map pixel (10,
            // 200, 30) samples at (x + 200 kx, y + 200 ky).
            const int v = std::max({pm[at], pm[at + 1], pm[at + 2]});
            sampleBuffer(ps, float(x) + offsetX[v], float(y) + offsetY[v], s + at);
        }
    }
    genCopyFromScratch(pd);
}

void opLogPolar(int32_t src, int32_t dst) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    uint8_t* s = scratchPixels();
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const float hw = float(w / 2), hh = float(h / 2);
    // Columns give the angle, x k, and rows give the radius, exp(y k). Example: H = 256 gives k ≈
    // 0.0245, so row 0 samples at radius 1 and row 100 at about 11.6 pixels from the centre.
    const float k = 2.0f * GenPi / float(h);
    std::vector<float> cosA(static_cast<size_t>(w)), sinA(static_cast<size_t>(w));
    for (int32_t x = 0; x < w; ++x) {
        cosA[size_t(x)] = std::cos(float(x) * k);
        sinA[size_t(x)] = std::sin(float(x) * k);
    }
    for (int32_t y = 0; y < h; ++y) {
        const float r = std::exp(float(y) * k);
        uint8_t* out = s + size_t(3) * size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x) {
            sampleBuffer(ps, cosA[size_t(x)] * r + hw, sinA[size_t(x)] * r + hh, out + 3 * size_t(x));
        }
    }
    genCopyFromScratch(pd);
}

void opTunnel(int32_t src, int32_t dst, float depth) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    genCopyToScratch(ps);
    const uint8_t* s = scratchPixels();
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int32_t hw = w / 2, hh = h / 2;
    // k turns an angle in radians into columns. atan gives -pi/2..pi/2, so u spans about W / 4
    // either way; right-hand pixels (inv > 0) add hw, so the two sides of the centre read
    // different halves of the source.
    const float k = float(w) / (2.0f * GenPi);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t dy = y - hh;
        uint8_t* out = pd + size_t(3) * size_t(y) * size_t(w);
        // The centre column (dx = 0) repeats the sample of its left neighbour; the
        // first column of a row is never the centre, since W is at least 2.
        uint8_t last[3] = {0, 0, 0};
        for (int32_t x = 0; x < w; ++x) {
            const int32_t dx = x - hw;
            if (dx != 0) {
                const float inv = 1.0f / float(dx);
                const float a = std::atan(float(dy) * inv);
                float u = k * a;
                if (inv > 0.0f) u += float(hw);
                // cos(atan(dy / dx)) equals |dx| / distance, so v is depth divided by the distance
                // from the centre. Example: depth 1000 at distance 50 gives v = 20.
                const float v = std::fabs(std::cos(a) * depth * inv);
                sampleBuffer(s, u, v, last);
            }
            std::memcpy(out + 3 * size_t(x), last, 3);
        }
    }
}

void opTile2x2(int32_t src, int32_t dst) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    uint8_t* s = scratchPixels();
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int32_t mx = TexGen.genMaskX, my = TexGen.genMaskY;
    const size_t stride = size_t(3) * size_t(w);
    for (int32_t y = 0; y < h; ++y) {
        // Each output pixel averages the 2 x 2 block at (2x, 2y), shrinking the picture to half
        // size and repeating it. Example: 255, 255, 0, 0 sum to 510, and 510 >> 2 gives 127.
        const uint8_t* top = ps + stride * size_t((2 * y) & my);
        const uint8_t* bottom = top + stride;
        uint8_t* out = s + stride * size_t(y);
        for (int32_t x = 0; x < w; ++x) {
            const size_t l = size_t(3) * size_t((2 * x) & mx), r = l + 3;
            for (size_t c = 0; c < 3; ++c) {
                out[3 * size_t(x) + c] = uint8_t((top[l + c] + top[r + c] + bottom[l + c] + bottom[r + c]) >> 2);
            }
        }
    }
    genCopyFromScratch(pd);
}

void opShift(int32_t src, int32_t dst, int32_t dx, int32_t dy) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    uint8_t* s = scratchPixels();
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const uint32_t mx = uint32_t(TexGen.genMaskX), my = uint32_t(TexGen.genMaskY);
    // (x + dx) AND MX = (x + (dx AND MX)) AND MX, which keeps the sums small.
    const uint32_t ox = uint32_t(dx) & mx, oy = uint32_t(dy) & my;
    const size_t stride = size_t(3) * size_t(w);
    if (ps != s) {
        // Each row is the source row oy below, rotated left by ox pixels.
        for (uint32_t y = 0; y < uint32_t(h); ++y) {
            const uint8_t* in = ps + stride * ((y + oy) & my);
            uint8_t* out = s + stride * y;
            // The two copies rotate the row. Example: W = 8 and ox = 3 give source pixels 3..7
            // followed by 0..2.
            std::memcpy(out, in + 3 * size_t(ox), 3 * size_t(uint32_t(w) - ox));
            std::memcpy(out + 3 * size_t(uint32_t(w) - ox), in, 3 * size_t(ox));
        }
    } else {
        // Shifting the scratch buffer onto itself: pixel by pixel, so later pixels
        // read what earlier ones wrote.
        for (uint32_t y = 0; y < uint32_t(h); ++y) {
            for (uint32_t x = 0; x < uint32_t(w); ++x) {
                std::memmove(s + stride * y + 3 * x, s + stride * ((y + oy) & my) + 3 * ((x + ox) & mx), 3);
            }
        }
    }
    genCopyFromScratch(pd);
}

void opJitter(int32_t src, int32_t dst, int32_t seed, int32_t amount) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    uint8_t* s = scratchPixels();
    // Setting the seed makes the offsets repeat for the same seed. Each pixel draws x and then y,
    // in row order, so changing the loop order changes the picture.
    TexGen.genSeed = uint32_t(seed);
    // amount is kept to 0..16. A larger amount leaves a smaller shift and so larger offsets;
    // amount 16 shifts by 0.
    const int shift = 16 - std::clamp(amount, 0, 16);
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int32_t mx = TexGen.genMaskX, my = TexGen.genMaskY;
    const size_t stride = size_t(3) * size_t(w);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = s + stride * size_t(y);
        for (int32_t x = 0; x < w; ++x) {
            // Arithmetic shifts round toward minus infinity.
            const int32_t ox = (genRandom() - 32767) >> shift;
            const int32_t oy = (genRandom() - 32767) >> shift;
            std::memmove(out + 3 * size_t(x), ps + stride * size_t((y + oy) & my) + 3 * size_t((x + ox) & mx), 3);
        }
    }
    genCopyFromScratch(pd);
}

// Mirror steps of the kaleidoscope, inside dst: 0 top-left to top-right, 1 top-right
// to bottom-right, 2 bottom-right to bottom-left, 3 bottom-left to top-left.
static void mirrorStep(uint8_t* d, int step) {
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int32_t hw = w / 2, hh = h / 2;
    const size_t stride = size_t(3) * size_t(w);
    auto pixel = [&](int32_t x, int32_t y) { return d + stride * size_t(y) + 3 * size_t(x); };
    switch (step) {
        case 0:
            for (int32_t y = 0; y < hh; ++y) {
                // Each of the top hh rows has its left hw pixels mirrored onto its right side.
                for (int32_t x = 0; x < hw; ++x) std::memcpy(pixel(w - 1 - x, y), pixel(x, y), 3);
            }
            break;
        case 1:
            // Rows are copied whole, not reversed. The width w - hw includes the middle column
            // when W is odd.
            for (int32_t r = 0; r < hh; ++r) std::memcpy(pixel(hw, h - 1 - r), pixel(hw, r), 3 * size_t(w - hw));
            break;
        case 2:
            // Starting at h - hh covers the bottom hh rows, even when H is odd.
            for (int32_t y = h - hh; y < h; ++y) {
                for (int32_t x = 0; x < hw; ++x) std::memcpy(pixel(x, y), pixel(w - 1 - x, y), 3);
            }
            break;
        default:
            for (int32_t r = 0; r < hh; ++r) std::memcpy(pixel(0, r), pixel(0, h - 1 - r), 3 * size_t(hw));
            break;
    }
}

void opKaleidoscope(int32_t src, int32_t dst, int32_t quadrant) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    // Quadrants outside 0..3 wrap, as the following steps (q + 1, q + 2) do.
    const int q = int(uint32_t(quadrant) & 3u);
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int32_t hw = w / 2, hh = h / 2;
    const size_t stride = size_t(3) * size_t(w);
    if (ps != pd) {
        // Only one quarter of src is copied: q % 2 picks the column half and q / 2 the row half.
        // When ps equals pd the copy is skipped, since the quarter is already in place.
        const size_t left = size_t(3) * size_t((q % 2) * hw);
        for (int32_t r = 0; r < hh; ++r) {
            const size_t row = stride * size_t((q / 2) * hh + r);
            std::memcpy(pd + row + left, ps + row + left, 3 * size_t(hw));
        }
    }
    // The three steps run in cyclic order starting at q, each reading what the one before it
    // wrote.
    mirrorStep(pd, q);
    mirrorStep(pd, (q + 1) % 4);
    mirrorStep(pd, (q + 2) % 4);
}
