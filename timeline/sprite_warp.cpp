// Grid warps of EXTENDED: new texture coordinates and plasma colours for every
// grid vertex, and the size of a screen-grab texture they map.
#include <GL/gl.h>
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/graphics.h"
#include "timeline/sprite_effects.h"

namespace {

constexpr double Pi = std::numbers::pi;

// Each channel mixes 1 with the average of two waves. A mix of 0 gives 1, and a mix of 1 gives a
// value in [-1, 1]. For example, with r=0.5 and both cosines at -1, red is 0.5 - 0.5 = 0.
struct Plasma {
    double r, g, b, a;  // mix amounts: 0 white and opaque, 1 the full plasma
    double phi, alpha;
    void at(double u, double v, float* out, double brightness = 1.0) const {
        out[0] = float(((1 - r) + r * (std::cos(1.2 * u + 1.2 * phi) + std::cos(1.4 * v + 0.75 * phi)) / 2) * brightness);
        out[1] = float(((1 - g) + g * (std::sin(1.8 * u + 0.8 * phi) + std::sin(1.3 * v + 1.05 * phi)) / 2) * brightness);
        out[2] = float(((1 - b) + b * (std::sin(1.1 * u + phi) + std::cos(1.2 * v + 1.15 * phi)) / 2) * brightness);
        // Alpha is scaled by the view's alpha rather than brightness, so the tunnel's darkening
        // never changes transparency.
        out[3] = float(((1 - a) + a * (std::cos(1.5 * u + 1.3 * phi) + std::sin(1.6 * v + 0.85 * phi)) / 2) * alpha);
    }
};

// i / (n - 1); a single grid line has no spread to divide.
double lineFraction(int32_t i, int32_t n) { return n > 1 ? double(i) / (n - 1) : 0.0; }
// A zero grab size gives 0 instead of a division by zero.
double ratio(int32_t a, int32_t b) { return b > 0 ? double(a) / b : 0.0; }

// Vertices are stored row-major at r*cols+c, with 2 floats each in gridTexCoords and 4 in
// gridColours. warpSpriteGridWith checks both lengths before building this.
struct Grid {
    Sprite& s;
    int32_t cols, rows;
    float* uv(int32_t r, int32_t c) const { return &s.gridTexCoords[(size_t(r) * cols + c) * 2]; }
    float* colour(int32_t r, int32_t c) const { return &s.gridColours[(size_t(r) * cols + c) * 4]; }
};

void wave(const Grid& g, double x, double y, const Plasma& plasma) {
    const double phi = plasma.phi;
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            const double gu = lineFraction(c, g.cols), gv = lineFraction(r, g.rows);
            float* uv = g.uv(r, c);
            // The base coordinates span 0 to 1. With x=0.05 the sum of two sines shifts u by at
            // most ±0.1.
            uv[0] = float(gu + x * (std::sin(1.1 * gu + 1.1 * phi) + std::sin(1.6 * gv + phi)));
            uv[1] = float(gv + y * (std::cos(1.3 * gv + 0.9 * phi) + std::cos(1.5 * gu + 1.25 * phi)));
            plasma.at(gu, gv, g.colour(r, c));
        }
}

// This maps the whole grid onto the part of the grab texture that holds the window. For an
// 800-wide window in a 1024 grab, u runs from 0 to 0.78125. Colours become white with the current
// alpha.
void screen(const Grid& g, const GridWarpView& view) {
    const double su = ratio(view.windowWidth, view.grabWidth), sv = ratio(view.windowHeight, view.grabHeight);
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            float* uv = g.uv(r, c);
            uv[0] = float(su * lineFraction(c, g.cols));
            uv[1] = float(sv * lineFraction(r, g.rows));
            float* col = g.colour(r, c);
            col[0] = col[1] = col[2] = 1.0f;
            col[3] = view.alpha;
        }
}

void rescale(const Grid& g, const GridWarpView& view) {
    const double su = ratio(view.windowWidth, view.grabWidth), sv = ratio(view.windowHeight, view.grabHeight);
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            float* uv = g.uv(r, c);
            // This multiplies the existing coordinates, so repeated calls compound the scale.
            uv[0] = float(uv[0] * su);
            uv[1] = float(uv[1] * sv);
        }
}

void twirl(const Grid& g, double x, double y, const Plasma& plasma) {
    const double phi = plasma.phi, cols = g.cols, rows = g.rows;
    // g.cols/2 is integer division, so 9 columns centre on 4. With x=0 the centre stays there;
    // otherwise it swings by the fraction x.
    const double xc = (g.cols / 2) * (x * std::sin(0.888 * phi) + 1);
    const double yc = (g.rows / 2) * (y * std::cos(0.666 * phi) + 1);
    // Vertices at distance r0 from the centre get no twist, and the twist grows with the square of
    // the distance from that ring.
    const double r0 = (xc + yc) / 2;
    const double strength = (0.5 - std::cos(0.75 * phi)) * 400;
    // 2 - sin(phi) lies in [1, 3], so k stays finite for any grid that has passed the size checks.
    const double k = 1.0 / (std::sqrt(2 * cols * rows) * (2 - std::sin(phi)) * 400);
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            const double dx = c - xc, dy = r - yc;
            const double d = r0 - std::sqrt(dx * dx + dy * dy);
            const double a = strength * d * d * k;
            const double u = (dx * std::cos(a) - dy * std::sin(a) + xc) / cols;
            const double v = (dx * std::sin(a) + dy * std::cos(a) + yc) / rows;
            float* uv = g.uv(r, c);
            uv[0] = float(u);
            uv[1] = float(v);
            plasma.at(u, v, g.colour(r, c));
        }
}

void tunnel(const Grid& g, double x, double y, const Plasma& plasma) {
    const double phi = plasma.phi, cols = g.cols, rows = g.rows;
    const double xc = (g.cols / 2) * (x * std::sin(0.888 * phi) + 1);
    const double yc = (g.rows / 2) * (y * std::cos(0.666 * phi) + 1);
    const double q = (cols + rows) * 0.25 / (2 * Pi);
    const double depth = cols * rows * (1.25 - std::sin(phi)) * 0.05;
    const double shift = (cols + rows) * 0.25;
    // A vertex straight above or below the centre keeps the previous vertex's mapping.
    double u = xc / cols, v = yc / rows;
    for (int32_t r = 0; r < g.rows; ++r)
        for (int32_t c = 0; c < g.cols; ++c) {
            // Because both distances are absolute, atan gives an angle in [0, π/2], and the four
            // quadrants around the centre map as mirror images.
            const double dx = std::fabs(c - xc), dy = std::fabs(r - yc);
            const double d2 = dx * dx + dy * dy;
            // Vertices within distance 4 of the centre darken linearly; for example, d2=4 is
            // distance 2 and gives brightness 0.5.
            const double brightness = d2 < 16 ? std::sqrt(d2) / 4 : 1.0;
            if (dx != 0) {
                const double a = std::atan(dy / dx);
                u = (2 * (q * a + shift) + yc) / cols;
                // v grows as dx shrinks, so columns near the centre reach deepest into the
                // texture.
                v = (2 * std::fabs(std::cos(a) * depth / dx) + xc) / rows;
            }
            float* uv = g.uv(r, c);
            uv[0] = float(u);
            uv[1] = float(v);
            plasma.at(u, v, g.colour(r, c), brightness);
        }
}

void spiral(const Grid& g, double x, double y, const Plasma& plasma) {
    const double phi = plasma.phi, cols = g.cols, rows = g.rows;
    // The centre offset can reach four grid widths, unlike twirl and tunnel, which stay inside the
    // grid.
    const double xc = cols * x * std::sin(0.888 * phi) * 4;
    const double yc = rows * y * std::cos(0.666 * phi) * 4;
    const double k = (3.5 - 0.3333 * std::sin(phi)) * Pi / ((cols + rows) * 0.5);
    const int32_t midRow = g.rows / 2, midCol = g.cols / 2;
    for (int32_t r = 0; r < g.rows; ++r) {
        // rho depends on the distance from the middle row, so rows equally far above and below
        // share a radius and the mapping is mirror-symmetric.
        const double rho = std::exp((midRow - std::abs(midRow - r) + 0.06 * xc + 0.08 * yc) * k);
        for (int32_t c = 0; c < g.cols; ++c) {
            const double a = (c + 0.07 * yc + 0.09 * xc) * k;
            const double u = (midCol + rho * std::cos(a) + xc) * 0.25 / cols;
            const double v = (midRow + rho * std::sin(a) + yc) * 0.25 / rows;
            float* uv = g.uv(r, c);
            uv[0] = float(u);
            uv[1] = float(v);
            plasma.at(u, v, g.colour(r, c));
        }
    }
}

}  // namespace

void grabTextureSize(int32_t windowWidth, int32_t windowHeight, bool windowed, int32_t maxTextureSize,
                     int32_t& grabWidth, int32_t& grabHeight) {
    // In a window, both sides are the maximum texture size, whatever the window's size.
    if (windowed) {
        grabWidth = grabHeight = maxTextureSize;
        return;
    }
    // For 800 x 600, w doubles 256→512→1024 and h doubles 128→256→512→1024, and then each side is
    // limited to the maximum texture size. int64_t keeps the doubling from overflowing for very
    // large windows.
    int64_t w = 256, h = 128;
    while (w < windowWidth) w *= 2;
    while (h < windowHeight) h *= 2;
    grabWidth = int32_t(std::min<int64_t>(w, maxTextureSize));
    grabHeight = int32_t(std::min<int64_t>(h, maxTextureSize));
}

GridWarpView currentGridWarpView(int32_t windowWidth, int32_t windowHeight) {
    GridWarpView view;
    GLfloat colour[4];
    // This reads GL state, so a current GL context is needed; the alpha is whatever colour the
    // timeline set last.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    view.alpha = colour[3];
    view.windowWidth = windowWidth;
    view.windowHeight = windowHeight;
    grabTextureSize(view.windowWidth, view.windowHeight, LauncherSettings.windowed, GlCaps.maxTextureSize,
                    view.grabWidth, view.grabHeight);
    return view;
}

void warpSpriteGrid(Sprite& sprite, int32_t time, int32_t style, float x, float y, float r, float g, float b, float a,
                    float speed, int32_t windowWidth, int32_t windowHeight) {
    // An invalid style returns before any GL state is read; warpSpriteGridWith rechecks only the
    // grid.
    if (style < 0 || style > 5 || sprite.gridColumns <= 0 || sprite.gridRows <= 0) return;
    warpSpriteGridWith(sprite, time, style, x, y, r, g, b, a, speed, currentGridWarpView(windowWidth, windowHeight));
}

void warpSpriteGridWith(Sprite& sprite, int32_t time, int32_t style, float x, float y, float r, float g, float b,
                        float a, float speed, const GridWarpView& view) {
    if (sprite.gridColumns <= 0 || sprite.gridRows <= 0) return;
    const size_t n = size_t(sprite.gridColumns) * size_t(sprite.gridRows);
    // If either grid buffer is too short for columns × rows vertices, the call does nothing.
    if (sprite.gridTexCoords.size() < n * 2 || sprite.gridColours.size() < n * 4) return;
    const Grid grid{sprite, sprite.gridColumns, sprite.gridRows};
    // phi = time × speed × π; for example, speed 0.001 at time 1000 gives π.
    const Plasma plasma{r, g, b, a, double(time) * speed * Pi, view.alpha};
    switch (style) {
        case 0: wave(grid, x, y, plasma); break;
        // The screen and rescale styles ignore the plasma, and rescale leaves the colours
        // untouched.
        case 1: screen(grid, view); break;
        case 2: rescale(grid, view); break;
        case 3: twirl(grid, x, y, plasma); break;
        case 4: tunnel(grid, x, y, plasma); break;
        case 5: spiral(grid, x, y, plasma); break;
        default: break;
    }
}
