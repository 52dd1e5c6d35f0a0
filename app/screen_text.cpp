// Screen text with GLUT fonts, and the statistics overlay.
#include "app/screen_text.h"

#include <GL/freeglut.h>

#include <cstdio>

#include "app/shell.h"
#include "core/clock.h"
#include "core/graphics.h"
#include "render/screen_quad.h"
#include "render/stats.h"
#include "timeline/script.h"

void DrawScreenText(const std::string& text, float x, float y, float scaleX, float scaleY, float red, float green,
                    float blue, bool stroke) {
    // Lighting, texturing, matrix mode and current colour are read first so they can be put back
    // after drawing.
    GLboolean lighting = glIsEnabled(GL_LIGHTING);
    GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
    GLint matrixMode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);

    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor3f(red, green, blue);
    pushScreenSpace();
    glTranslatef(x, y, 0);
    if (stroke) {
        glScalef(scaleX, scaleY, 1);
        // Each stroke character moves the model-view matrix on by its width, so the characters
        // follow one another.
        for (unsigned char c : text) glutStrokeCharacter(GLUT_STROKE_ROMAN, c);
    } else {
        // The bitmap text starts at the translated origin; scaleX and scaleY have no effect on it.
        glRasterPos2f(0, 0);
        for (unsigned char c : text) glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, c);
    }
    popScreenSpace();
    glColor3f(colour[0], colour[1], colour[2]);
    glMatrixMode(static_cast<GLenum>(matrixMode));
    if (lighting) glEnable(GL_LIGHTING);
    if (texturing) glEnable(GL_TEXTURE_2D);
}

namespace {
std::string twoDecimals(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}
}  // namespace

std::string averageFpsText(int32_t framesSinceLoopStart, int32_t positionMs, int32_t loopStartMs) {
    // Equal positions would divide by zero. Otherwise, e.g. 300 frames over 10000 ms gives
    // "30.00".
    if (positionMs == loopStartMs) return "thinking!";
    return twoDecimals(framesSinceLoopStart * 1000.0 / (positionMs - loopStartMs));
}

const std::string& updateFpsWindow(int32_t positionMs) {
    FpsWindowCount += 1;
    // The window closes only after more than 1000 ms, and the frame that closes it is counted in
    // the old window. Example: start 0, 61 frames, position 1016 gives 61000/1016 = "60.04"; the
    // count then restarts at 0.
    if (FpsWindowStartMs + 1000 < positionMs && positionMs != FpsWindowStartMs) {
        FpsText = twoDecimals(FpsWindowCount * 1000.0 / (positionMs - FpsWindowStartMs));
        FpsWindowStartMs = positionMs;
        FpsWindowCount = 0;
    }
    return FpsText;
}

void overlayLines(int32_t p, OverlayLine (&lines)[8]) {
    // Average fps is measured from the script's start frame, converted to ms.
    int32_t loopStart = frameToMs(MainScript.startFrame);
    lines[0] = {0.29f, "time" + std::to_string(p) + "/" + std::to_string(MusicLengthMs)};
    lines[1] = {0.25f, "scenes" + std::to_string(ScenesLoaded)};
    lines[2] = {0.21f, "maxtexsize" + std::to_string(GlCaps.maxTextureSize)};
    // The counters are 32-bit and wrap; shown as the signed numbers they were.
    lines[3] = {0.17f, "objpolys" + std::to_string(static_cast<int32_t>(polygonsDrawn))};
    // Each counter is zeroed once read, so the next overlay starts counting from zero.
    polygonsDrawn = 0;
    lines[4] = {0.13f, "parsys" + std::to_string(static_cast<int32_t>(particleSystemsDrawn))};
    particleSystemsDrawn = 0;
    lines[5] = {0.09f, "objs" + std::to_string(static_cast<int32_t>(objectsDrawn))};
    objectsDrawn = 0;
    // The line order is not the screen order: avfps sits at 0.01, below fps at 0.05.
    lines[6] = {0.01f, "avfps" + averageFpsText(FramesSinceLoopStart, p, loopStart)};
    lines[7] = {0.05f, "fps" + updateFpsWindow(p)};
}

void drawOverlay(int32_t positionMs) {
    // Blending with source alpha is needed for the smoothed stroke lines; both are switched off
    // again after the text.
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    OverlayLine lines[8];
    overlayLines(positionMs, lines);
    for (const auto& l : lines) DrawScreenText(l.text, 0.01f, l.y, 0.00018f, 0.00018f, 1, 1, 1, true);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
}
