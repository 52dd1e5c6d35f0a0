// The drawing scaled up to a desktop-sized window through a texture.
#include "app/scaled_screen.h"

#include <GL/gl.h>

#include <algorithm>

#include "core/graphics.h"

namespace {
// The drawing's size; scaling is on only while both are above zero, and setScaledDrawing clamps
// negative values to zero.
int32_t DrawWidth = 0, DrawHeight = 0;
// The window's size as last reported; presentScaledDrawing does nothing while either side is zero
// or less.
int32_t WindowWidth = 0, WindowHeight = 0;
// Created on the first present and kept afterwards; 0 means none exists yet, which also makes
// restoreDrawingAfterSwap do nothing.
GLuint Texture = 0;
// Only grows: it is reallocated when a copy would not fit and is never shrunk.
int32_t TextureWidth = 0, TextureHeight = 0;  // powers of two, so any GL 1.1 driver takes it
// Zero before the first present, so a restore before any copy does nothing.
int32_t CopiedWidth = 0, CopiedHeight = 0;    // the part of the texture the last picture filled

// Smallest power of two not below n: 1 for n of 1 or less, 1024 for 800, 512 for 512.
int32_t powerOfTwoAtLeast(int32_t n) {
    int32_t p = 1;
    while (p < n) p *= 2;
    return p;
}
}  // namespace

// A zero or negative side switches scaling off, because scaledDrawing needs both sides above zero.
void setScaledDrawing(int32_t width, int32_t height) {
    DrawWidth = std::max(width, 0);
    DrawHeight = std::max(height, 0);
}

bool scaledDrawing() { return DrawWidth > 0 && DrawHeight > 0; }
int32_t scaledDrawingWidth() { return DrawWidth; }
int32_t scaledDrawingHeight() { return DrawHeight; }

void setScaledWindowSize(int32_t width, int32_t height) {
    WindowWidth = width;
    WindowHeight = height;
}

// The aspect ratios are compared by cross-multiplying in 64 bits so large sizes cannot overflow.
// Example: drawing 640x480 in a 1920x1080 window gives 1920*480 = 921600 against 1080*640 =
// 691200, so the height fills: height 1080, width 1080*640/480 = 1440, x = 240, y = 0. Any size of
// zero or less returns an all-zero place.
ScaledPlace scaledPlace(int32_t drawWidth, int32_t drawHeight, int32_t windowWidth, int32_t windowHeight) {
    ScaledPlace p;
    if (drawWidth <= 0 || drawHeight <= 0 || windowWidth <= 0 || windowHeight <= 0) return p;
    // Whole pixels, the side that fills the window exactly, the other rounded down.
    if (int64_t(windowWidth) * drawHeight <= int64_t(windowHeight) * drawWidth) {
        p.width = windowWidth;
        p.height = int32_t(int64_t(windowWidth) * drawHeight / drawWidth);
    } else {
        p.height = windowHeight;
        p.width = int32_t(int64_t(windowHeight) * drawWidth / drawHeight);
    }
    // Integer halving puts an odd leftover pixel on the right or top bar.
    p.x = (windowWidth - p.width) / 2;
    p.y = (windowHeight - p.height) / 2;
    return p;
}

namespace {
// Draws the drawing's texture into `place` of a viewport of viewWidth x viewHeight
// with nothing of the production's state in the way, and restores that state.
void drawDrawingTexture(int32_t drawWidth, int32_t drawHeight, int32_t viewWidth, int32_t viewHeight,
                        const ScaledPlace& place, GLenum filter, bool clear) {
    // Every attribute group is saved so glPopAttrib undoes the state changes below; the matrices
    // are not attributes and are pushed and popped on their own.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    // Every unit but the first is switched off; the first gets our texture.
    if (GlCaps.multitexture && GlCaps.activeTexture) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        // Units are walked from the highest down to unit 1 so unit 0 is the one left active for
        // the quad.
        for (GLint u = units - 1; u >= 1; --u) {
            GlCaps.activeTexture(GLenum(GL_TEXTURE0 + u));
            for (GLenum cap : {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
                glDisable(cap);
        }
        GlCaps.activeTexture(GL_TEXTURE0);
    }
    // Anything that could test, blend, light or otherwise change the quad's pixels is switched
    // off.
    for (GLenum cap : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_ALPHA_TEST, GL_BLEND, GL_FOG, GL_LIGHTING, GL_CULL_FACE,
                       GL_SCISSOR_TEST, GL_COLOR_LOGIC_OP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_1D,
                       GL_TEXTURE_CUBE_MAP, GL_COLOR_MATERIAL, GL_POLYGON_STIPPLE})
        glDisable(cap);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    // GL_REPLACE makes the texel the output, ignoring the current colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, viewWidth, viewHeight);
    // Clearing paints the black bars around the scaled picture; the restore after a swap passes
    // false so the rest of the window is left alone.
    if (clear) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The texture matrix is reset as well, so the s and t below reach the texture unchanged.
    for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPushMatrix();
        glLoadIdentity();
    }
    glMatrixMode(GL_PROJECTION);
    // One unit is one window pixel, with the origin at the lower left, matching ScaledPlace.
    glOrtho(0, viewWidth, 0, viewHeight, -1, 1);
    // Fraction of the power-of-two texture that holds the picture, e.g. 640/1024 = 0.625.
    const float s = float(drawWidth) / float(TextureWidth), t = float(drawHeight) / float(TextureHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(place.x, place.y);
    glTexCoord2f(s, 0);
    glVertex2i(place.x + place.width, place.y);
    glTexCoord2f(s, t);
    glVertex2i(place.x + place.width, place.y + place.height);
    glTexCoord2f(0, t);
    glVertex2i(place.x, place.y + place.height);
    glEnd();
    for (GLenum matrix : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
        glMatrixMode(matrix);
        glPopMatrix();
    }
    glPopAttrib();
}
}  // namespace

void presentScaledDrawing() {
    if (!scaledDrawing() || WindowWidth <= 0 || WindowHeight <= 0) return;
    // The copy is clipped to the window so it never reads outside the back buffer when the drawing
    // is larger than the window.
    const int32_t w = std::min(DrawWidth, WindowWidth), h = std::min(DrawHeight, WindowHeight);
    // Keeps the production's texture binding and read buffer, which the copy below changes.
    glPushAttrib(GL_TEXTURE_BIT | GL_PIXEL_MODE_BIT);
    // New storage is left unfilled; the copy below fills the lower-left w x h part.
    if (!Texture || TextureWidth < w || TextureHeight < h) {
        if (!Texture) glGenTextures(1, &Texture);
        TextureWidth = powerOfTwoAtLeast(w);
        TextureHeight = powerOfTwoAtLeast(h);
        glBindTexture(GL_TEXTURE_2D, Texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, TextureWidth, TextureHeight, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, Texture);
    glReadBuffer(GL_BACK);
    // Copies w x h pixels from the back buffer's lower-left corner into the texture's corner.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
    glPopAttrib();
    CopiedWidth = w;
    CopiedHeight = h;
    // Linear filtering smooths the enlargement.
    drawDrawingTexture(w, h, WindowWidth, WindowHeight, scaledPlace(w, h, WindowWidth, WindowHeight), GL_LINEAR, true);
}

// Nearest filtering at 1:1 size in the lower-left corner puts each copied pixel back exactly where
// it was drawn.
void restoreDrawingAfterSwap() {
    if (!scaledDrawing() || !Texture || CopiedWidth <= 0 || CopiedHeight <= 0) return;
    // Effects that build on the last picture find it where they drew it, pixel for pixel.
    drawDrawingTexture(CopiedWidth, CopiedHeight, WindowWidth, WindowHeight, {0, 0, CopiedWidth, CopiedHeight},
                       GL_NEAREST, false);
}
