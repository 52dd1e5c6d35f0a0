// Neighbourhood filter operators: the 3 x 3 kernels (blur, sharpen, edges, emboss,
// gradient angle, erode, dilate, median), the horizontal triangle blur and the
// mirror blend. Each copies its source to the scratch buffer and reads from there.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "textures/gen_internal.h"
#include "textures/gen_ops.h"

// Runs kernel(a, b, c, d, e, f, g, h, i) on every channel of every pixel, where the
// nine bytes are the scratch copy's 3 x 3 neighbourhood in reading order (e is the
// pixel itself), wrapped at the edges.
template <class Kernel>
static void filter3x3(int32_t src, int32_t dst, Kernel kernel) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    genCopyToScratch(ps);
    const uint8_t* s = TexGen.genBuffers[GenScratchBuffer].data();
    const int32_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int32_t mx = TexGen.genMaskX, my = TexGen.genMaskY;
    const size_t stride = size_t(3) * size_t(w);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* up = s + stride * size_t((y - 1) & my);
        const uint8_t* mid = s + stride * size_t(y);
        const uint8_t* down = s + stride * size_t((y + 1) & my);
        uint8_t* out = pd + stride * size_t(y);
        auto pixel = [&](int32_t x) {
            const size_t l = size_t(3) * size_t((x - 1) & mx), m = size_t(3) * size_t(x);
            const size_t r = size_t(3) * size_t((x + 1) & mx);
            for (size_t c = 0; c < 3; ++c) {
                out[m + c] = kernel(up[l + c], up[m + c], up[r + c], mid[l + c], mid[m + c],
                                    mid[r + c], down[l + c], down[m + c], down[r + c]);
            }
        };
        if (pd == s) {
            // Filtering the scratch buffer onto itself: pixel by pixel, each reading its
            // nine values just before it is written, so it sees earlier writes.
            for (int32_t x = 0; x < w; ++x) pixel(x);
            continue;
        }
        // Between the edge pixels the neighbours are plain byte offsets of -3 and +3:
        // one straight loop over the row's bytes, which the compiler vectorises.
        pixel(0);
        for (size_t i = 3; i + 3 < stride; ++i) {
            out[i] = kernel(up[i - 3], up[i], up[i + 3], mid[i - 3], mid[i], mid[i + 3], down[i - 3],
                            down[i], down[i + 3]);
        }
        if (w > 1) pixel(w - 1);
    }
}

void opBlur(int32_t src, int32_t dst) {
    filter3x3(src, dst, [](int a, int b, int c, int d, int e, int f, int g, int h, int i) {
        return uint8_t((a + c + g + i + 2 * (b + d + f + h) + 4 * e) >> 4);
    });
}

void opSharpen(int32_t src, int32_t dst) {
    filter3x3(src, dst, [](int a, int b, int c, int d, int e, int f, int g, int h, int i) {
        return clampByte(((5 * e) >> 1) - ((a + c + g + i) >> 3) - ((b + d + f + h) >> 2));
    });
}

// Horizontal Sobel difference: left column minus right column.
static int gradientX(int a, int c, int d, int f, int g, int i) {
    return a + 2 * d + g - c - 2 * f - i;
}
// Vertical Sobel difference: top row minus bottom row.
static int gradientY(int a, int b, int c, int g, int h, int i) {
    return a + 2 * b + c - g - 2 * h - i;
}

void opEdgeVertical(int32_t src, int32_t dst) {
    filter3x3(src, dst, [](int a, int, int c, int d, int, int f, int g, int, int i) {
        return uint8_t(std::min(255, 2 * std::abs(gradientX(a, c, d, f, g, i))));
    });
}

void opEdgeHorizontal(int32_t src, int32_t dst) {
    filter3x3(src, dst, [](int a, int b, int c, int, int, int, int g, int h, int i) {
        return uint8_t(std::min(255, 2 * std::abs(gradientY(a, b, c, g, h, i))));
    });
}

// min(255, intSqrt(a)) for every sum of squares the emboss kernel makes. intSqrt never
// goes below the true root's integer part, so from 65536 on the answer is 255.
static const std::array<uint8_t, 65536>& embossRoots() {
    static const std::array<uint8_t, 65536> table = [] {
        std::array<uint8_t, 65536> t{};
        for (uint32_t a = 0; a < t.size(); ++a) t[a] = uint8_t(std::min<uint32_t>(255, intSqrt(a)));
        return t;
    }();
    return table;
}

void opEmboss(int32_t src, int32_t dst) {
    const std::array<uint8_t, 65536>& roots = embossRoots();
    filter3x3(src, dst, [&](int a, int b, int c, int d, int, int f, int g, int h, int i) {
        const int ex = i + f + c + 128 - a - d - g;
        const int ey = i + h + g + 128 - a - b - c;
        const uint32_t sum = uint32_t(ex * ex + ey * ey);
        return sum < roots.size() ? roots[sum] : uint8_t(255);
    });
}

// The byte for the gradient (gx, gy).
static uint8_t gradientAngle(int gx, int gy) {
    if (gx == 0) return uint8_t(gy > 0 ? 196 : gy == 0 ? 128 : 64);
    const float angle = std::atan(float(gy) / float(gx));
    // 40.5845108 = 127.5 / pi; negative results keep their low 8 bits.
    const float v = gx < 0 ? angle * 40.5845108f : 127.5f + angle * 40.5845108f;
    return uint8_t(int32_t(v));
}

// gradientAngle for the small gradients of smooth pictures, |gx| and |gy| up to 127,
// made once: the arc tangent is most of the operator's cost.
constexpr int SmallGradient = 127;
static const std::vector<uint8_t>& smallGradientAngles() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(size_t(2 * SmallGradient + 1) * size_t(2 * SmallGradient + 1));
        for (int gy = -SmallGradient; gy <= SmallGradient; ++gy) {
            for (int gx = -SmallGradient; gx <= SmallGradient; ++gx) {
                t[size_t(gy + SmallGradient) * (2 * SmallGradient + 1) + size_t(gx + SmallGradient)] = gradientAngle(gx, gy);
            }
        }
        return t;
    }();
    return table;
}

void opGradientAngle(int32_t src, int32_t dst) {
    const uint8_t* small = smallGradientAngles().data();
    filter3x3(src, dst, [small](int a, int b, int c, int d, int, int f, int g, int h, int i) {
        const int gx = gradientX(a, c, d, f, g, i);
        const int gy = gradientY(a, b, c, g, h, i);
        if (gx >= -SmallGradient && gx <= SmallGradient && gy >= -SmallGradient && gy <= SmallGradient) {
            return small[(gy + SmallGradient) * (2 * SmallGradient + 1) + gx + SmallGradient];
        }
        return gradientAngle(gx, gy);
    });
}

using Byte = uint8_t;

void opErode(int32_t src, int32_t dst) {
    filter3x3(src, dst, [](Byte a, Byte b, Byte c, Byte d, Byte e, Byte f, Byte g, Byte h, Byte i) {
        return std::min(std::min(std::min(a, b), std::min(c, d)), std::min(std::min(e, f), std::min(std::min(g, h), i)));
    });
}

void opDilate(int32_t src, int32_t dst) {
    filter3x3(src, dst, [](Byte a, Byte b, Byte c, Byte d, Byte e, Byte f, Byte g, Byte h, Byte i) {
        return std::max(std::max(std::max(a, b), std::max(c, d)), std::max(std::max(e, f), std::max(std::max(g, h), i)));
    });
}

// Orders two bytes so that a <= b.
static inline void sortPair(Byte& a, Byte& b) {
    const Byte lo = std::min(a, b), hi = std::max(a, b);
    a = lo;
    b = hi;
}

void opMedian(int32_t src, int32_t dst) {
    // The five-largest insertion keeps the 5th largest of the nine values: their
    // median. A fixed network of 19 exchanges finds the same value without branches.
    filter3x3(src, dst, [](Byte p0, Byte p1, Byte p2, Byte p3, Byte p4, Byte p5, Byte p6, Byte p7, Byte p8) {
        sortPair(p1, p2); sortPair(p4, p5); sortPair(p7, p8);
        sortPair(p0, p1); sortPair(p3, p4); sortPair(p6, p7);
        sortPair(p1, p2); sortPair(p4, p5); sortPair(p7, p8);
        sortPair(p0, p3); sortPair(p5, p8); sortPair(p4, p7);
        sortPair(p3, p6); sortPair(p1, p4); sortPair(p2, p5);
        sortPair(p4, p7); sortPair(p4, p2); sortPair(p6, p4);
        sortPair(p4, p2);
        return p4;
    });
}

// Largest radius taken as given; larger ones behave as this one. Keeps the weighted
// sums (up to 255 (r + 1)^2) inside 64 bits.
constexpr int64_t MaxBlurRadius = 1 << 24;

// Exact division of numerators up to a known bound by a fixed divisor, as one
// multiplication and shift: with s = bits(bound) + bits(d) and m = 2^s div d + 1,
// n div d = (n m) >> s for every n <= bound (the error of m stays below 1 / d).
namespace {
struct ConstantDivider {
    uint64_t multiplier;
    int shift;
    ConstantDivider(uint64_t bound, uint64_t d) {
        shift = std::bit_width(bound) + std::bit_width(d);
        multiplier = uint64_t(((unsigned __int128)1 << shift) / d + 1);
    }
    uint64_t divide(uint64_t n) const { return uint64_t(((unsigned __int128)n * multiplier) >> shift); }
};
}  // namespace

void opBlurHorizontal(int32_t src, int32_t dst, int32_t radius) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    genCopyToScratch(ps);
    // A negative radius leaves an empty sum: every byte becomes 0.
    if (radius < 0) {
        std::memset(pd, 0, genBufferBytes());
        return;
    }
    const uint8_t* s = TexGen.genBuffers[GenScratchBuffer].data();
    const int64_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int64_t len = std::min<int64_t>(radius, MaxBlurRadius) + 1;
    const ConstantDivider divider(uint64_t(255) * uint64_t(len * len), uint64_t(len * len));
    if (len <= w) {
        // Sliding sums: moving one pixel right adds the box of the r + 1 values right
        // of x and removes the box of the r + 1 values ending at x.
        const int64_t r = len - 1, mask = w - 1;
        for (int64_t y = 0; y < h; ++y) {
            const uint8_t* row = s + 3 * w * y;
            uint8_t* out = pd + 3 * w * y;
            int64_t tri[3] = {0, 0, 0}, right[3] = {0, 0, 0}, left[3] = {0, 0, 0};
            for (int64_t c = 0; c < 3; ++c) {
                for (int64_t i = -r; i <= r; ++i) tri[c] += row[3 * (i & mask) + c] * (r + 1 - (i < 0 ? -i : i));
                for (int64_t j = 1; j <= r + 1; ++j) right[c] += row[3 * (j & mask) + c];
                for (int64_t j = -r; j <= 0; ++j) left[c] += row[3 * (j & mask) + c];
            }
            for (int64_t x = 0; x < w; ++x) {
                const int64_t next = 3 * ((x + 1) & mask), enter = 3 * ((x + r + 2) & mask);
                const int64_t leave = 3 * ((x - r) & mask);
                for (int64_t c = 0; c < 3; ++c) {
                    out[3 * x + c] = uint8_t(divider.divide(uint64_t(tri[c])));
                    tri[c] += right[c] - left[c];
                    right[c] += row[enter + c] - row[next + c];
                    left[c] += row[next + c] - row[leave + c];
                }
            }
        }
        return;
    }
    // The triangle of weights r + 1 - |i| is a box of len values convolved with
    // itself: sum = sum over b in 0..r of box(x - b), box(y) = sum over a in 0..r of
    // s(y + a). Both boxes come from prefix sums over the wrapped row, so the cost
    // does not depend on the radius.
    std::vector<int64_t> prefix(static_cast<size_t>(2 * w + 1)), box(static_cast<size_t>(w)), boxPrefix(static_cast<size_t>(2 * w + 1));
    const int64_t fullTurns = len / w, rest = len % w;
    // The window of boxes ends at x and starts len - 1 columns to its left.
    const int64_t back = (len - 1) % w;
    for (int64_t y = 0; y < h; ++y) {
        const uint8_t* row = s + 3 * w * y;
        uint8_t* out = pd + 3 * w * y;
        for (int64_t c = 0; c < 3; ++c) {
            // Prefix sums over the row taken twice, so that wrapped windows are one
            // difference.
            for (int64_t k = 0; k < w; ++k) prefix[size_t(k + 1)] = prefix[size_t(k)] + row[3 * k + c];
            const int64_t rowTotal = prefix[size_t(w)];
            for (int64_t k = 0; k < w; ++k) prefix[size_t(w + k + 1)] = prefix[size_t(w + k)] + row[3 * k + c];
            for (int64_t x = 0; x < w; ++x) {
                box[size_t(x)] = fullTurns * rowTotal + prefix[size_t(x + rest)] - prefix[size_t(x)];
            }
            for (int64_t k = 0; k < w; ++k) boxPrefix[size_t(k + 1)] = boxPrefix[size_t(k)] + box[size_t(k)];
            const int64_t boxTotal = boxPrefix[size_t(w)];
            for (int64_t k = 0; k < w; ++k) boxPrefix[size_t(w + k + 1)] = boxPrefix[size_t(w + k)] + box[size_t(k)];
            for (int64_t x = 0; x < w; ++x) {
                const int64_t start = x >= back ? x - back : x - back + w;
                const int64_t sum = fullTurns * boxTotal + boxPrefix[size_t(start + rest)] - boxPrefix[size_t(start)];
                out[3 * x + c] = uint8_t(divider.divide(uint64_t(sum)));
            }
        }
    }
}

void opMirrorBlend(int32_t src, int32_t dst, int32_t inset) {
    const uint8_t* ps = genPixels(src);
    uint8_t* pd = genPixels(dst);
    if (!ps || !pd) return;
    genCopyToScratch(ps);
    const uint8_t* s = TexGen.genBuffers[GenScratchBuffer].data();
    const int64_t w = TexGen.genWidth, h = TexGen.genHeight;
    const int64_t hw = w / 2, hh = h / 2;
    const int64_t radius = hw - int64_t(inset);
    const int64_t radius2 = radius * radius;
    const int64_t den = hh * hw - radius2;
    const float k = den == 0 ? 75000.0f : 0.75f / float(den);
    for (int64_t y = 0; y < h; ++y) {
        const int64_t dy = y - hh;
        const uint8_t* row = s + 3 * w * y;
        const uint8_t* mirrorRow = s + 3 * w * (h - 1 - y);
        uint8_t* out = pd + 3 * w * y;
        for (int64_t x = 0; x < w; ++x) {
            const int64_t dx = x - hw;
            const int64_t d = dx * dx + dy * dy - radius2;
            if (d <= 0) continue;
            const float t = float(d) * k;
            float p = 0.25f, q = 0.25f;
            if (t <= 0.75f) {
                p = 1.0f - t;
                q = 0.333333f * t;
            }
            const int64_t mx = w - 1 - x;
            for (int64_t c = 0; c < 3; ++c) {
                const int mirrors = mirrorRow[3 * x + c] + mirrorRow[3 * mx + c] + row[3 * mx + c];
                // Sizes that are not square can give weights outside 0..1: the
                // result is kept to 0..255.
                out[3 * x + c] = clamp255(p * float(row[3 * x + c]) + q * float(mirrors));
            }
        }
    }
}
