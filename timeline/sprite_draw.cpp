// Sprite drawing: the common frame with its saved state, and the quad, grid, tile
// and fan styles.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

#include "core/clock.h"
#include "core/carry_log.h"
#include "timeline/sprite_effects.h"

namespace {

// What the frame changed and must give back; the switches (lighting, texturing,
// depth test, culling) and the matrix mode go back through the attribute stack,
// without asking for them.
struct SpriteFrame {
    bool depth = true;
    GLfloat colour[4] = {1, 1, 1, 1};
    bool frontFaceSwitched = false;
    float sx = 1.0f, sy = 1.0f;  // -1 where the sprite is mirrored
    float alpha() const { return colour[3]; }
};

SpriteFrame beginSpriteFrame(const Sprite& sprite, int32_t time, bool depth) {
    SpriteFrame f;
    f.depth = depth;
    glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    if (!depth) {
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    }
    // The timeline's colour: its alpha fades the sprite.
    glGetFloatv(GL_CURRENT_COLOR, f.colour);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, GLuint(sprite.texture));
    carryNoteTexture(uint32_t(sprite.texture));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, sprite.textureEnv);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, SpriteFrameWidth, 0, 1);
    Vec3 p;
    trackEvaluate(sprite.positionTrack, time, p);
    f.sx = sprite.flipX ? -1.0f : 1.0f;
    f.sy = sprite.flipY ? -1.0f : 1.0f;
    // One mirror reverses the winding; two cancel out.
    if (sprite.flipX != sprite.flipY) {
        glFrontFace(GL_CW);
        f.frontFaceSwitched = true;
    }
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef(p.x, p.y, 0);
    glRotatef(p.z, 0, 0, 1);
    return f;
}

void endSpriteFrame(const SpriteFrame& f) {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    if (f.frontFaceSwitched) glFrontFace(GL_CCW);
    glColor4fv(f.colour);
    glPopAttrib();
    // A sprite drawn without the depth test leaves it on, as the timeline expects.
    if (!f.depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
}

// A colour track at a time, white when the track is empty.
Vec3 colourAt(const KeyTrack& track, int32_t time) {
    Vec3 c{1, 1, 1};
    trackEvaluate(track, time, c);
    return c;
}

void emitQuad(const Sprite& s, const SpriteFrame& f, int32_t time) {
    const float hw = s.width / 2, hh = s.height / 2;
    // Corner k: texture coordinate and the signs of its position.
    static const float corners[4][4] = {{0, 1, -1, -1}, {1, 1, 1, -1}, {1, 0, 1, 1}, {0, 0, -1, 1}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
        Vec3 c = colourAt(s.cornerColours[k], time);
        glColor4f(c.x, c.y, c.z, f.alpha());
        glTexCoord2f(corners[k][0], corners[k][1]);
        glVertex2f(corners[k][2] * f.sx * hw, corners[k][3] * f.sy * hh);
    }
    glEnd();
}

// 1 / (n - 1): the step between grid lines; a single line has no step.
float gridStep(int32_t n) { return n > 1 ? 1.0f / float(n - 1) : 0.0f; }

void emitGridVertex(const Sprite& s, size_t v) {
    glColor4fv(&s.gridColours[v * 4]);
    glTexCoord2fv(&s.gridTexCoords[v * 2]);
}

void emitGrid(const Sprite& s, const SpriteFrame& f) {
    const int32_t cols = s.gridColumns, rows = s.gridRows;
    const float gx = gridStep(cols), gy = gridStep(rows);
    const float w = f.sx * s.width, h = f.sy * s.height;
    if (!s.exploded) {
        for (int32_t r = 0; r + 1 < rows; ++r) {
            glBegin(GL_QUAD_STRIP);
            for (int32_t c = 0; c < cols; ++c)
                for (int32_t rr = r; rr <= r + 1; ++rr) {
                    emitGridVertex(s, size_t(rr) * cols + c);
                    glVertex2f((c * gx - 0.5f) * w, (0.5f - rr * gy) * h);
                }
            glEnd();
        }
        return;
    }
    // Tumbling cells show both sides; the frame puts culling back.
    glDisable(GL_CULL_FACE);
    const float hw = w * gx * 0.5f, hh = h * gy * 0.5f;
    // Corners top-left, bottom-left, bottom-right, top-right with their grid vertices.
    const float ox[4] = {-hw, -hw, hw, hw}, oy[4] = {hh, -hh, -hh, hh};
    const int32_t dr[4] = {0, 1, 1, 0}, dc[4] = {0, 0, 1, 1};
    glBegin(GL_QUADS);
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c + 1 < cols; ++c) {
            const Vec3& off = s.gridOffsets[size_t(r) * cols + c];
            const float cx = (off.x + c * gx - 0.5f) * w + hw;
            const float cy = (0.5f - r * gy - off.y) * h - hh;
            const float cosA = std::cos(off.z), sinA = std::sin(off.z);
            // A tumbling cell looks thinner.
            const float thin = std::cos(off.z * 0.666f);
            for (int k = 0; k < 4; ++k) {
                emitGridVertex(s, size_t(r + dr[k]) * cols + (c + dc[k]));
                float x = ox[k] * cosA - oy[k] * sinA;
                float y = (ox[k] * sinA + oy[k] * cosA) * thin;
                glVertex2f(cx + x, cy + y);
            }
        }
    glEnd();
}

bool hasGrid(const Sprite& s) {
    size_t n = size_t(std::max(s.gridColumns, 0)) * size_t(std::max(s.gridRows, 0));
    return s.gridColumns > 0 && s.gridRows > 0 && s.gridColours.size() >= n * 4 && s.gridTexCoords.size() >= n * 2 &&
           s.gridOffsets.size() >= n;
}

}  // namespace

void drawSpriteQuad(Sprite& sprite, int32_t time, bool depth) {
    SpriteFrame f = beginSpriteFrame(sprite, time, depth);
    emitQuad(sprite, f, time);
    endSpriteFrame(f);
}

void drawSpriteGrid(Sprite& sprite, int32_t time, bool depth) {
    if (!hasGrid(sprite)) {
        drawSpriteQuad(sprite, time, depth);
        return;
    }
    SpriteFrame f = beginSpriteFrame(sprite, time, depth);
    emitGrid(sprite, f);
    endSpriteFrame(f);
}

void drawSpriteTiles(Sprite& sprite, int32_t time, bool depth, int32_t patterns, bool useGrid) {
    auto drawOnce = [&](int32_t t) {
        if (useGrid) drawSpriteGrid(sprite, t, depth);
        else drawSpriteQuad(sprite, t, depth);
    };
    if (patterns < 2 || sprite.positionTrack.count < 1) {
        drawOnce(time);
        return;
    }
    const int32_t n = std::min(patterns, MaxSpritePatterns);
    // The tiles are drawn by the sprite itself, resized, mirrored and moved through
    // key 0 of its position track; all of it is put back afterwards.
    const float width = sprite.width, height = sprite.height;
    const bool flipX = sprite.flipX, flipY = sprite.flipY;
    PositionKey& key = sprite.positionTrack.keys[0];
    const Vec3 savedKey = key.value;
    Vec3 p;
    trackEvaluate(sprite.positionTrack, time, p);
    const float cw = width / n, ch = height / n;
    float left = p.x - width / 2;
    const float bottom = p.y - height / 2;
    sprite.width = cw;
    sprite.height = ch;
    for (int32_t i = 1; i <= n; ++i) {
        float tileBottom = bottom;
        for (int32_t j = 1; j <= n; ++j) {
            key.value = {left + cw / 2, tileBottom + ch / 2, p.z};
            drawOnce(0);
            sprite.flipY = !sprite.flipY;
            tileBottom += ch;
        }
        sprite.flipY = flipY;
        sprite.flipX = !sprite.flipX;
        left += cw;
    }
    sprite.width = width;
    sprite.height = height;
    sprite.flipX = flipX;
    sprite.flipY = flipY;
    key.value = savedKey;
}

void drawSpriteFans(Sprite& sprite, int32_t time, bool depth, int32_t patterns, float speed, float scaling) {
    // Fewer than one pattern has no rim to divide; it draws as one.
    const int32_t p = std::clamp(patterns, 1, MaxSpritePatterns);
    const int32_t n = 12 * p, halfN = n / 2, quarterN = n / 4;
    const double pi = std::numbers::pi;
    const double phi = double(speed) * time * pi, m = scaling;
    SpriteFrame f = beginSpriteFrame(sprite, time, depth);
    const float hw = f.sx * sprite.width / 2, hh = f.sy * sprite.height / 2;
    const float alpha = f.alpha();
    // Texture coordinates of the rim by k mod 3.
    const float rimUV[3][2] = {
        {float(1 - m * (std::sin(1.5 * phi) + 1)), float(1 - m * (std::sin(1.2 * phi) + 1))},
        {float(1 - m * (std::sin(1.1 * phi) + 1)), float(m * (std::cos(0.8 * phi) + 1))},
        {float(m * (std::cos(2.5 * phi) + 1)), float(m * (std::cos(2.2 * phi) + 1))},
    };
    auto rimVertex = [&](int32_t k) {
        const double a = k * pi / halfN;
        const int32_t d = nearest(m * (std::sin((2.0 * speed * time + k) * pi / halfN) + 1) * 1000);
        const int32_t which = k % 3;
        const int64_t at = std::clamp<int64_t>(int64_t(time) + d, INT32_MIN, INT32_MAX);
        Vec3 c = colourAt(sprite.cornerColours[1 + which], int32_t(at));
        glColor4f(c.x, c.y, c.z, alpha);
        glTexCoord2f(rimUV[which][0], rimUV[which][1]);
        glVertex2f(float(-std::sin(a) * hw), float(-std::cos(a) * hh));
    };
    const Vec3 centreColour = colourAt(sprite.cornerColours[0], time);
    // Fan centres: the middle, then corners 0, 3, 2 and 1; rim ranges follow the ellipse.
    const float centres[5][2] = {{0, 0}, {-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    const int32_t ranges[5][2] = {{n, 0}, {0, quarterN}, {quarterN, halfN}, {halfN, 3 * quarterN}, {3 * quarterN, n}};
    for (int fan = 0; fan < 5; ++fan) {
        glBegin(GL_TRIANGLE_FAN);
        glColor4f(centreColour.x, centreColour.y, centreColour.z, alpha);
        if (fan == 0)
            glTexCoord2f(float(m * (std::cos(1.9 * phi) + 1)), float(1 - m * (std::sin(0.9 * phi) + 1)));
        else
            glTexCoord2f(float(4 * m * (std::cos(3.3 * phi) + 1)), float(1 - 4 * m * (std::sin(3.1 * phi) + 1)));
        glVertex2f(centres[fan][0], centres[fan][1]);
        const int32_t from = ranges[fan][0], to = ranges[fan][1];
        const int32_t step = from <= to ? 1 : -1;
        for (int32_t k = from;; k += step) {
            rimVertex(k);
            if (k == to) break;
        }
        glEnd();
    }
    endSpriteFrame(f);
}
