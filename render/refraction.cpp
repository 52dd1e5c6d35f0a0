// The screen copy behind a refracting object and its screen-projected coordinates.
#include "render/refraction.h"

#include <GL/gl.h>

#include <algorithm>
#include <climits>

#include "core/graphics.h"
#include "core/carry_log.h"
#include "core/rounding.h"

namespace {

int32_t maxTexture() { return GlCaps.maxTextureSize > 0 ? GlCaps.maxTextureSize : MaxTextureSizeCap; }

// Object to window coordinates, as gluProject does it (in double, failing when w is
// 0), with projection x modelview multiplied once for all the vertices.
struct Projector {
    double m[16], p[16];
    int32_t vp[4];
    double pm[16];  // projection x modelview
    Projector(const Matrix4& modelview, const FrameView& view) {
        for (int i = 0; i < 16; ++i) {
            m[i] = modelview.m[i];
            p[i] = view.projection.m[i];
        }
        vp[0] = view.viewport.x;
        vp[1] = view.viewport.y;
        vp[2] = view.viewport.width;
        vp[3] = view.viewport.height;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                double s = 0;
                for (int k = 0; k < 4; ++k) s += p[k * 4 + r] * m[c * 4 + k];
                pm[c * 4 + r] = s;
            }
    }
    bool project(const Vec3& v, Vec3& win) const {
        double clip[4];
        for (int r = 0; r < 4; ++r) clip[r] = pm[r] * v.x + pm[4 + r] * v.y + pm[8 + r] * v.z + pm[12 + r];
        if (clip[3] == 0.0) return false;
        const double x = clip[0] / clip[3], y = clip[1] / clip[3], z = clip[2] / clip[3];
        win = {float(vp[0] + (1 + x) * vp[2] / 2), float(vp[1] + (1 + y) * vp[3] / 2), float((1 + z) / 2)};
        return true;
    }
};

// The texture's own size, or 0 x 0 when it has none.
// Binds the texture (the caller keeps the binding it had).
std::array<int32_t, 2> textureSize(GLuint texture) {
    if (texture == 0) return {0, 0};
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    return {w, h};
}

}  // namespace

ScreenRect refractionRect(const std::array<Vec3, 8>& corners, const std::array<bool, 8>& projected, int32_t borderX,
                          int32_t borderY, int32_t limitW, int32_t limitH) {
    // The extremes start open rather than at the limits: a box wholly past one edge
    // would otherwise still copy a border-wide strip along it.
    ScreenRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    bool any = false;
    for (size_t i = 0; i < 8; ++i) {
        const Vec3& c = corners[i];
        if (!projected[i] || !(c.z > 0.0f && c.z < 1.0f)) continue;
        any = true;
        const int32_t x = nearest(c.x), y = nearest(c.y);
        r.x0 = std::min(r.x0, x);
        r.y0 = std::min(r.y0, y);
        r.x1 = std::max(r.x1, x);
        r.y1 = std::max(r.y1, y);
    }
    // Without a corner in view the widened start values could cross and make a
    // rectangle out of nothing.
    if (!any) return {};
    const int64_t x0 = int64_t(r.x0) - borderX, x1 = int64_t(r.x1) + borderX;
    const int64_t y0 = int64_t(r.y0) - borderY, y1 = int64_t(r.y1) + borderY;
    r.x0 = int32_t(std::clamp<int64_t>(x0, 0, limitW));
    r.x1 = int32_t(std::clamp<int64_t>(x1, 0, limitW));
    r.y0 = int32_t(std::clamp<int64_t>(y0, 0, limitH));
    r.y1 = int32_t(std::clamp<int64_t>(y1, 0, limitH));
    return r;
}

std::array<int32_t, 2> refractionTextureSize(int32_t w, int32_t h, bool windowed, int32_t maxTextureSize) {
    if (windowed) return {maxTextureSize, maxTextureSize};
    int32_t tw = 256, th = 128;
    while (tw < w && tw < maxTextureSize) tw *= 2;
    while (th < h && th < maxTextureSize) th *= 2;
    return {std::min(tw, maxTextureSize), std::min(th, maxTextureSize)};
}

void copyScreenToTexture(int32_t x, int32_t y, int32_t width, int32_t height, GLuint texture) {
    const int32_t limit = maxTexture();
    glBindTexture(GL_TEXTURE_2D, texture);
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, x, y, x, y, std::min(width, limit), std::min(height, limit));
    carryNoteScreenCopy(texture, x, y, std::min(width, limit), std::min(height, limit));
}

void computeRefraction(Object& o, const std::vector<Vec3>& positions, const Matrix4& modelview, const FrameView& view) {
    if (!GlCaps.dot3) return;
    const Projector proj(modelview, view);
    const int32_t winW = proj.vp[2], winH = proj.vp[3];
    const int32_t maxSize = maxTexture();
    // The texture binding goes back as it was, without asking for it.
    glPushAttrib(GL_TEXTURE_BIT);
    const std::array<int32_t, 2> own = textureSize(o.effects.refract.texture);
    // The copy lands at the same place in the texture as on the screen, so it must
    // fit the texture as well as the window.
    int32_t limitW = std::min({MaxRefractionCopy, maxSize, winW});
    int32_t limitH = std::min({MaxRefractionCopy, maxSize, winH});
    limitW = std::min(limitW, own[0]);
    limitH = std::min(limitH, own[1]);

    std::array<Vec3, 8> corners{};
    std::array<bool, 8> projected{};
    for (size_t i = 0; i < 8; ++i) projected[i] = proj.project(o.asset.boundingCorners[i], corners[i]);
    const int32_t borderX = nearest(double(winW) * o.effects.refract.offset), borderY = nearest(double(winH) * o.effects.refract.offset);
    const ScreenRect rect = refractionRect(corners, projected, borderX, borderY, limitW, limitH);
    if (!rect.empty()) copyScreenToTexture(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0, o.effects.refract.texture);
    glPopAttrib();

    // Coordinates address the texture the copy went into: its own size when it has
    // one, else the size such textures are made with.
    std::array<int32_t, 2> tex = own;
    if (tex[0] <= 0 || tex[1] <= 0) tex = refractionTextureSize(winW, winH, LauncherSettings.windowed, maxSize);
    const float tw = float(std::max(tex[0], 1)), th = float(std::max(tex[1], 1));
    o.lastFrame.refractShift = {float(winW) * o.effects.refract.offset / tw, float(winH) * o.effects.refract.offset / th};

    const size_t n = std::min(size_t(std::max(o.asset.vertexCount, 0)), positions.size());
    if (o.asset.texCoords.size() < n * 2) o.asset.texCoords.resize(n * 2, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        Vec3 w{};
        const bool ok = proj.project(positions[i], w);
        o.asset.texCoords[i * 2] = ok ? w.x / tw : 0.0f;
        o.asset.texCoords[i * 2 + 1] = ok ? w.y / th : 0.0f;
    }
}
