// Painting into a move list's picture: the list's own image in its picture mode,
// jittered circles, curve strokes and the spectrum dots and rings.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "core/clock.h"
#include "core/graphics.h"
#include "render/keytrack.h"
#include "render/random.h"
#include "timeline/movelist_effects.h"
#include "timeline/movelist_internal.h"

namespace {

constexpr double Pi = std::numbers::pi;
// Circles and strokes paint (amount + 1)^2 figures; beyond this half amount a single
// frame would take minutes, so larger amounts paint this many.
constexpr int32_t MaxHalfAmount = 16;
// Caps the spectrum columns. Column i reads band nearest(511 x i / (n - 1)), so up to 512 columns
// spread over bands 0 .. 511, each clamped to the last band.
constexpr int32_t MaxSpectrumColumns = 512;

// Colour channel from a wave in -1 .. 1.
inline uint32_t waveByte(double wave) { return uint32_t(std::clamp(nearest((wave + 1.0) * 127.5), 0, 255)); }
// R goes in the low byte, then G and B, and the alpha byte stays 0: (255, 0, 0) packs to
// 0x000000FF.
inline uint32_t packColour(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// A view of frontImage taken when painting starts. Every write goes through inside, so figures may
// reach past the picture and are clipped pixel by pixel.
struct Canvas {
    uint32_t* pixels;
    int32_t width, height;
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    void mix(int32_t x, int32_t y, uint32_t colour) const {
        if (inside(x, y)) pixels[size_t(y) * width + x] = mixHalf(colour, pixels[size_t(y) * width + x]);
    }
    void set(int32_t x, int32_t y, uint32_t colour) const {
        if (inside(x, y)) pixels[size_t(y) * width + x] = colour;
    }
};

Canvas canvasOf(MoveList& list) { return {list.frontImage.data(), int32_t(list.width), int32_t(list.height)}; }

// The midpoint circle with one random jitter per step applied to its eight points.
void jitteredCircle(const Canvas& c, int32_t cx, int32_t cy, int32_t r, uint32_t colour) {
    // Starts at the top point (0, -r) and steps x until the diagonal is passed. A radius of 0
    // plots the centre once. A negative radius draws nothing: r = -2 gives y = 2, so -y >= x fails
    // at once.
    int32_t x = 0, y = -r, d = 3 - 2 * r;
    while (-y >= x) {
        // Both offsets lie in -3 .. 4, and all eight reflected points share them.
        int32_t dx = (effectRandom() & 7) - 3;
        int32_t dy = (effectRandom() & 7) - 3;
        int32_t px = x + dx, py = y + dy;
        c.mix(cx + px, cy + py, colour);
        c.mix(cx - px, cy + py, colour);
        c.mix(cx + px, cy - py, colour);
        c.mix(cx - px, cy - py, colour);
        c.mix(cx + py, cy + px, colour);
        c.mix(cx - py, cy + px, colour);
        c.mix(cx + py, cy - px, colour);
        c.mix(cx - py, cy - px, colour);
        // d decides whether this step also moves y toward the diagonal.
        if (d < 0) {
            d += 4 * x + 6;
        } else {
            y += 1;
            d += 4 * (x + y) + 6;
        }
        x += 1;
    }
}

// Walks the middle `portion` of the curve's frames, setting |z| dots near each point.
void strokeCurve(const Canvas& c, const KeyTrack& curve, uint32_t colour, double portion) {
    if (curve.count < 1) return;
    double p = std::clamp(0.5 + portion / 2.0, 0.5, 1.0);
    double f0 = curve.keys[0].frame, f1 = curve.keys[size_t(curve.count - 1)].frame;
    // p in 0.5 .. 1 picks the middle of the key frames. Keys from 0 to 100 with portion 0.5 give p
    // = 0.75, so frames 25 to 75 are walked; portion 1 walks 0 to 100.
    int32_t first = nearest(f1 * (1.0 - p) + f0 * p), last = nearest(f1 * p + f0 * (1.0 - p));
    Vec3 point;
    for (int32_t frame = first; frame <= last; ++frame) {
        trackEvaluate(curve, frame, point);
        // The rounded |z| of the evaluated point sets the number of dots at that frame, each
        // offset by -1 .. 2 in x and y.
        int32_t dots = std::abs(nearest(point.z));
        for (int32_t k = 0; k < dots; ++k) {
            int32_t dx = (effectRandom() & 3) - 1;
            int32_t dy = (effectRandom() & 3) - 1;
            c.set(nearest(point.x + dx), nearest(point.y + dy), colour);
        }
    }
}

// The picture centred on a point swinging around the middle of its own size,
// clipped to the move list.
void drawPicture(MoveList& list, int32_t t, float speed) {
    if (list.picture.empty() || list.pictureWidth <= 0 || list.pictureHeight <= 0) return;
    const int32_t pw = list.pictureWidth, ph = list.pictureHeight;
    const double phi = t * Pi * speed;
    // The centre swings between 0 and the picture's own size: with pw = 100, cx runs from 0 to
    // 100, so left runs from -50 to 50.
    const int32_t cx = pw / 2 + nearest(pw * std::sin(phi * 0.5) * 0.5);
    const int32_t cy = ph / 2 + nearest(ph * std::sin(phi * 0.8) * 0.5);
    const int32_t left = cx - pw / 2, top = cy - ph / 2;
    const int32_t x0 = std::max(left, 0), x1 = std::min(left + pw, int32_t(list.width));
    const int32_t y0 = std::max(top, 0), y1 = std::min(top + ph, int32_t(list.height));
    // A picture lying wholly outside the move list draws nothing.
    if (x0 >= x1 || y0 >= y1) return;
    const size_t span = size_t(x1 - x0);
    for (int32_t y = y0; y < y1; ++y) {
        const uint32_t* s = &list.picture[size_t(y - top) * pw + size_t(x0 - left)];
        uint32_t* d = &list.frontImage[size_t(y) * list.width + size_t(x0)];
        switch (PictureMode(list.pictureMode)) {
            case PictureMode::Solid: std::copy(s, s + span, d); break;
            // A zero pixel (all four bytes 0) is the transparent key in both Chroma and Trans.
            case PictureMode::Chroma:
                for (size_t i = 0; i < span; ++i)
                    if (s[i] != 0) d[i] = s[i];
                break;
            case PictureMode::Trans:
                for (size_t i = 0; i < span; ++i)
                    if (s[i] != 0) d[i] = mixHalf(s[i], d[i]);
                break;
            // Adds byte by byte with saturation at 255; zero source pixels change nothing.
            case PictureMode::Add: addPixelsSimd(d, s, span); break;
            // Any other mode returns on the first row, so none of the picture is drawn.
            default: return;
        }
    }
}

void paintCircles(MoveList& list, int32_t t, int32_t amount, float speed) {
    const Canvas c = canvasOf(list);
    const int32_t w = c.width, h = c.height;
    // Figures form a grid with a and b in -half .. half. Amount 5 gives half 2 and 25 figures,
    // amount 0 or 1 gives one figure, and a negative amount gives none because the loop starts
    // above its end.
    const int32_t half = std::min(amount / 2, MaxHalfAmount);
    auto phi = [speed](double p) { return p * Pi * speed; };
    for (int32_t a = -half; a <= half; ++a)
        for (int32_t b = -half; b <= half; ++b) {
            // Colour and radius depend only on a x b, so (1, 2) and (2, 1) share them; the centre
            // uses a and b separately.
            const double p = phi(t + 100 * a * b);
            uint32_t colour = packColour(waveByte(std::cos(2 * p)), waveByte(std::sin(1.5 * p)), waveByte(std::cos(p)));
            // The radius runs from about -h/16 to w + h/16; a negative radius draws nothing.
            int32_t radius = nearest((std::sin(0.3 * p) + 1) * (w / 2) + std::cos(0.5 * p) * (h / 16));
            int32_t cx = w / 2 + nearest(std::sin(phi(t + 100 * a)) * (w / 8));
            int32_t cy = h / 2 + nearest(std::cos(phi(t + 100 * b)) * (h / 8));
            jitteredCircle(c, cx, cy, radius, colour);
        }
}

void paintStrokes(MoveList& list, int32_t t, int32_t amount, float speed) {
    const Canvas c = canvasOf(list);
    const int32_t w = c.width, h = c.height;
    const int32_t half = std::min(amount / 2, MaxHalfAmount);
    auto phi = [speed](double p) { return p * Pi * speed; };
    const double sp = speed;
    KeyTrack curve;
    for (int32_t a = -half; a <= half; ++a)
        for (int32_t b = -half; b <= half; ++b) {
            // The curve is reset for every figure; with half 0 no key is added.
            trackInit(curve, 4 * half);
            for (int32_t j = 1; j <= 4 * half; ++j) {
                const int32_t q = 8 * j;
                // Key frames lie 128 x j apart with at most 4 frames of jitter, so they stay in
                // ascending order.
                int32_t frame = 16 * q + nearest(4 * std::sin(phi(t + 64 * q * a * b)));
                double tangentScale = 0.6 + 0.25 * std::cos(phi(t + 64 * q));
                double x = 1.5 * ((w / 4) * std::sin(phi(t + 128 * a)) + w * std::cos((t + 64 * q * b) * Pi * (sp + 0.002)) +
                                  (w / 4) * Pi * (sp + 0.0025) * std::sin(double(t + 30 * (q + a + b))) +
                                  (w / 2) * Pi * (sp + 0.0015) * std::cos(double(t + 40 * (q + a)))) +
                           w / 2;
                double y = 1.5 * ((h / 4) * std::cos(phi(t + 128 * b)) + h * std::sin((t + 64 * q * a) * Pi * (sp + 0.005)) +
                                  (h / 2) * Pi * (sp + 0.005) * std::sin(double(t + 20 * (q + a + b))) +
                                  (h / 4) * Pi * (sp + 0.001) * std::cos(double(t + 50 * (q + b)))) +
                           h / 2;
                trackAddKey(curve, frame, float(tangentScale), float(x), float(y), 3.0f);
            }
            trackDeriveTangents(curve);
            uint32_t colour = packColour(waveByte(std::cos(2 * phi(t + 100 * a * b))),
                                         waveByte(std::sin(1.5 * phi(t + 75 * a * b))),
                                         waveByte(std::cos(phi(t + 50 * a * b))));
            // The portion stays within 0.5 .. 1, so at least the middle half of each curve's
            // frames is stroked.
            strokeCurve(c, curve, colour, 0.75 + 0.25 * std::cos(phi(t + 128 * a * b)));
        }
}

// Styles 10 (dots) and 11 (rings): one figure per sampled spectrum band.
void paintSpectrum(MoveList& list, int32_t t, int32_t style, int32_t amount, float speed, const float* spectrum) {
    const Canvas c = canvasOf(list);
    const int32_t w = c.width, h = c.height;
    const int32_t n = std::min(amount, MaxSpectrumColumns);
    if (n <= 0) return;
    auto phi = [speed](double p) { return p * Pi * speed; };
    for (int32_t i = 0; i < n; ++i) {
        // One column has no spread to divide: it samples band 0 at x = 0.
        const int32_t band = n > 1 ? nearest(511.0 * i / (n - 1)) : 0;
        // A null spectrum reads as silence, s = 0.
        const double s = spectrum ? spectrum[std::clamp(band, 0, SpectrumBandsCount - 1)] : 0.0;
        // Columns spread over the width: n = 3 and w = 101 give x = 0, 50 and 100.
        const int32_t x = n > 1 ? nearest(double(w - 1) * i / (n - 1)) : 0;
        // Silence still lights a figure. Style 10 gives nearest(0.025 x 1888) = nearest(47.2) =
        // 47, and style 11 gives nearest(0.03333 x 888), about 30.
        int32_t intensity = style == 10 ? std::abs(nearest((s + 0.025) * 1888)) : std::abs(nearest((s + 0.03333) * 888));
        intensity = std::min(intensity, 255);
        auto channel = [intensity](double wave) {
            // (wave + 3) / 4 lies in 0.5 .. 1, so each channel gets half to full intensity.
            return uint32_t(std::clamp(nearest((wave + 3) * intensity / 4), 0, 255));
        };
        uint32_t colour = packColour(channel(std::cos(2 * phi(t + 0.11 * i))), channel(std::sin(1.5 * phi(t + 0.08 * i))),
                                     channel(std::cos(phi(t + 0.23 * i))));
        const double hs = s * (h - 1);
        if (style == 10) {
            // Five dots per column, each rising with the band at its own scale from its own base
            // height.
            c.mix(x, nearest(hs) + h / 4, colour);
            c.mix(x, nearest(3 * hs) + h / 6, colour);
            c.mix(x, nearest(4 * hs) + h / 7, colour);
            c.mix(x, nearest(6 * hs) + h / 9, colour);
            c.mix(x, nearest(7 * hs) + h / 10, colour);
        } else {
            // Rings are centred at h/16 plus three times the scaled band, with a radius of at
            // least w/32.
            jitteredCircle(c, x, nearest(3 * hs) + h / 16, std::abs(nearest(1.25 * hs)) + w / 32, colour);
        }
    }
}

}  // namespace

void paintPicture(MoveList& list, int32_t t, int32_t style, int32_t amount, float speed, const float* spectrum) {
    // A picture whose size does not match width x height, or an empty one, is left untouched.
    if (list.frontImage.size() != size_t(list.width) * list.height || list.frontImage.empty()) return;
    // The picture is drawn first, so the figures land on top of it.
    drawPicture(list, t, speed);
    switch (style) {
        case 0: paintCircles(list, t, amount, speed); break;
        case 1: paintStrokes(list, t, amount, speed); break;
        case 10:
        case 11: paintSpectrum(list, t, style, amount, speed, spectrum); break;
        default: break;
    }
}
