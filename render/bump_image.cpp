// Scrolling and averaging the animated bump picture, and its upload.
#include "render/bump_image.h"

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/graphics.h"
#include "core/rounding.h"

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

namespace {

// Scratch for the two intermediate pictures; the module owns it so that no frame
// allocates once the sizes are known.
std::vector<uint32_t> g_words, g_a, g_b, g_c;

struct Shift {
    int32_t dx, dy;
};

// out(x, y) := average(p(x + s.dx, y + s.dy), q(x + t.dx, y + t.dy)), wrapping.
void averageShifted(const std::vector<uint32_t>& p, Shift s, const std::vector<uint32_t>& q, Shift t, int32_t w,
                    int32_t h, std::vector<uint32_t>& out) {
    const uint32_t mx = uint32_t(w - 1), my = uint32_t(h - 1);
    // Masking the shifts first keeps x + dx inside int range for any frame.
    const uint32_t sx = uint32_t(s.dx) & mx, sy = uint32_t(s.dy) & my;
    const uint32_t tx = uint32_t(t.dx) & mx, ty = uint32_t(t.dy) & my;
    for (uint32_t y = 0; y < uint32_t(h); ++y) {
        const uint32_t* rowP = p.data() + size_t((y + sy) & my) * size_t(w);
        const uint32_t* rowQ = q.data() + size_t((y + ty) & my) * size_t(w);
        uint32_t* dst = out.data() + size_t(y) * size_t(w);
        // Split each row where the scrolled copies wrap so the inner loops run
        // straight over memory (and vectorise).
        uint32_t x = 0;
        while (x < uint32_t(w)) {
            const uint32_t px = (x + sx) & mx, qx = (x + tx) & mx;
            const uint32_t run = std::min(uint32_t(w) - px, uint32_t(w) - qx);
            const uint32_t n = std::min(run, uint32_t(w) - x);
            for (uint32_t i = 0; i < n; ++i) dst[x + i] = averagePixels(rowP[px + i], rowQ[qx + i]);
            x += n;
        }
    }
}

int32_t r(double v) { return nearest(v); }

}  // namespace

void animateBumpPicture(const std::vector<uint8_t>& picture, int32_t w, int32_t h, int32_t frame,
                        std::vector<uint8_t>& out) {
    const size_t n = size_t(std::max(w, 0)) * size_t(std::max(h, 0));
    out.resize(n * 4);
    if (n == 0 || picture.size() < n * 4) return;
    g_words.resize(n);
    g_a.resize(n);
    g_b.resize(n);
    g_c.resize(n);
    std::memcpy(g_words.data(), picture.data(), n * 4);
    const double f = frame;
    averageShifted(g_words, {r(f / 6), -r(f / 5)}, g_words, {r(f / 13.5), r(f / 4)}, w, h, g_a);
    averageShifted(g_words, {r(f / 5), r(f / 16.5)}, g_words, {-r(f / 4.5), r(f / 7.5)}, w, h, g_b);
    averageShifted(g_a, {-r(f / 7), r(f / 8.5)}, g_b, {r(f / 9.5), -r(f / 5.5)}, w, h, g_c);
    std::memcpy(out.data(), g_c.data(), n * 4);
}

void invertPictureColours(std::vector<uint8_t>& pixels) {
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        pixels[i] = uint8_t(255 - pixels[i]);
        pixels[i + 1] = uint8_t(255 - pixels[i + 1]);
        pixels[i + 2] = uint8_t(255 - pixels[i + 2]);
    }
}

void uploadImage(const uint8_t* pixels, int32_t width, int32_t height, GLuint texture) {
    if (texture == 0 || !pixels || width <= 0 || height <= 0) return;
    const int32_t limit = GlCaps.maxTextureSize > 0 ? GlCaps.maxTextureSize : MaxTextureSizeCap;
    // The binding and the unpacking go back as they were, without asking for them.
    glPushAttrib(GL_TEXTURE_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // A cut picture still steps whole rows of the source.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Only the first bump texture is checked against the picture at set-up; the
    // second one may be smaller, and a sub-image past its edge would be refused.
    GLint ownW = 0, ownH = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &ownW);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &ownH);
    const GLsizei w = std::min({width, limit, int32_t(ownW)}), h = std::min({height, limit, int32_t(ownH)});
    if (w > 0 && h > 0) glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPopClientAttrib();
    glPopAttrib();
}
