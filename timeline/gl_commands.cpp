// The "GL" commands: full-screen polygon, clear colour, state switches, viewport and grab.
#include "timeline/gl_commands.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/carry_log.h"
#include "core/clock.h"
#include "core/graphics.h"
#include "render/random.h"
#include "render/screen_quad.h"
#include "textures/material.h"
#include "timeline/interpreter.h"

// Out-of-range values, negative ones included, return false and leave both outputs unchanged.
bool blendFunctionFactors(int32_t value, GLenum& source, GLenum& destination) {
    if (value < 0 || value >= int32_t(std::size(BlendFunctions))) return false;
    source = BlendFunctions[value].source;
    destination = BlendFunctions[value].destination;
    return true;
}

namespace {
// The fly, row by row.
constexpr uint8_t FlyPattern[128] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x80, 0x01, 0xc0, 0x06, 0xc0, 0x03, 0x60,
    0x04, 0x60, 0x06, 0x20, 0x04, 0x30, 0x0c, 0x20, 0x04, 0x18, 0x18, 0x20, 0x04, 0x0c, 0x30, 0x20,
    0x04, 0x06, 0x60, 0x20, 0x44, 0x03, 0xc0, 0x22, 0x44, 0x01, 0x80, 0x22, 0x44, 0x01, 0x80, 0x22,
    0x44, 0x01, 0x80, 0x22, 0x44, 0x01, 0x80, 0x22, 0x44, 0x01, 0x80, 0x22, 0x44, 0x01, 0x80, 0x22,
    0x66, 0x01, 0x80, 0x66, 0x33, 0x01, 0x80, 0xcc, 0x19, 0x81, 0x81, 0x98, 0x0c, 0xc1, 0x83, 0x30,
    0x07, 0xe1, 0x87, 0xe0, 0x03, 0x3f, 0xfc, 0xc0, 0x03, 0x31, 0x8c, 0xc0, 0x03, 0x33, 0xcc, 0xc0,
    0x06, 0x64, 0x26, 0x60, 0x0c, 0xcc, 0x33, 0x30, 0x18, 0xcc, 0x33, 0x18, 0x10, 0xc4, 0x23, 0x08,
    0x10, 0x63, 0xc6, 0x08, 0x10, 0x30, 0x0c, 0x08, 0x10, 0x18, 0x18, 0x08, 0x10, 0x00, 0x00, 0x08,
};


// This turns back on the colour writes, texturing and depth writing and testing that stencil mode
// 0 switches off; blending and lighting stay as they are.
void enableAllDrawing() {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
}

// Values other than -1, 0 and 1 change nothing.
void stateDepthFunc(int32_t v) {
    if (v == -1) glDepthFunc(GL_LEQUAL);
    else if (v == 0) glDepthFunc(GL_ALWAYS);
    else if (v == 1) glDepthFunc(GL_GEQUAL);
}

void stateBlendFunc(int32_t v) {
    GLenum source = 0, destination = 0;
    if (blendFunctionFactors(v, source, destination)) glBlendFunc(source, destination);
}

// Mode 0 makes everything drawn set the stencil to 1 without touching colour or depth; mode 1 then
// draws only where the stencil is not 0; mode -1 ends stencilling.
void stateStencil(int32_t v) {
    if (v == 0) {
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glStencilFunc(GL_ALWAYS, 1, ~0u);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    } else if (v == 1) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_NOTEQUAL, 0, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glEnable(GL_TEXTURE_2D);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_STENCIL_TEST);
    } else if (v == -1) {
        enableAllDrawing();
        glDisable(GL_STENCIL_TEST);
    }
}

void stateStipple(int32_t v) {
    if (v == 1) {
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(StipplePattern);
    } else if (v == 0) {
        glDisable(GL_POLYGON_STIPPLE);
    } else if (v == -1) {
        // The random pattern overwrites the shared StipplePattern and stays there, so a later
        // value of 1 reuses it until resetStipplePattern brings back the fly.
        for (auto& b : StipplePattern) b = static_cast<uint8_t>(runtimeRandomInt(256));
        glEnable(GL_POLYGON_STIPPLE);
        glPolygonStipple(StipplePattern);
    }
}

// Grab width and height: at most the largest texture, then at most the window.
void clampGrabSize(const EffectCall& call, int32_t& x, int32_t& y) {
    // With a size of 4096, a maximum texture size of 2048 and a 1280-wide window, the width ends
    // at 1280; negative sizes pass through, and copyToTexture drops them.
    x = std::min(x, GlCaps.maxTextureSize);
    y = std::min(y, GlCaps.maxTextureSize);
    x = std::min(x, call.windowWidth);
    y = std::min(y, call.windowHeight);
}

void copyToTexture(int32_t materialIndex, int32_t x, int32_t y) {
    if (materialIndex < 0 || x <= 0 || y <= 0) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // glCopyTexSubImage2D writes into storage the material's texture already has, copying from the
    // framebuffer's lower-left corner to texel (0, 0).
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(MaterialList[materialIndex].texture));
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min(x, GlCaps.maxTextureSize),
                        std::min(y, GlCaps.maxTextureSize));
    carryNoteScreenCopy(uint32_t(MaterialList[materialIndex].texture), 0, 0, std::min(x, GlCaps.maxTextureSize),
                        std::min(y, GlCaps.maxTextureSize));
}
}  // namespace

// This pattern is shared by every STIPPLE command and is rewritten by the random mode.
uint8_t StipplePattern[128];

void resetStipplePattern() { std::copy(std::begin(FlyPattern), std::end(FlyPattern), StipplePattern); }

namespace {
// The pattern starts as the fly before any command runs.
const bool StippleReady = (resetStipplePattern(), true);
}  // namespace

namespace {
// True when a full-screen polygon of alpha `a` cannot change a pixel: blending is on
// with the source weighed by its alpha (0) and the destination by one or by one minus
// that alpha (1), so every colour stays as it was; the polygon writes no depth, and
// with the stencil test off it writes no stencil either.
bool polygonLeavesPixelsAlone(float a) {
    // The test is written as !(a <= 0) so that a NaN alpha counts as visible and the polygon is
    // drawn.
    if (!(a <= 0.0f) || !glIsEnabled(GL_BLEND) || glIsEnabled(GL_STENCIL_TEST)) return false;
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    return source == GL_SRC_ALPHA && (destination == GL_ONE || destination == GL_ONE_MINUS_SRC_ALPHA);
}
}  // namespace

void glFullScreenPoly(EffectCall& call) {
    float r = call.number("R"), g = call.number("G"), b = call.number("B"), a = call.number("A");
    if (polygonLeavesPixelsAlone(a)) {
        // Not drawn (a kick or a fade at rest): only the state the drawing leaves behind.
        glDisable(GL_LIGHTING);
        // Both paths leave lighting off and depth and texturing on, so later commands see the same
        // state whether or not the quad was drawn.
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_TEXTURE_2D);
        glDepthMask(GL_TRUE);
        glMatrixMode(GL_MODELVIEW);
        return;
    }
    GLfloat colour[4];
    // The current colour is saved and put back afterwards, so the polygon's colour does not carry
    // into later drawing such as that after a GL STATE ALPHA.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    // With depth testing and writing off, the quad covers the whole screen and leaves the depth
    // buffer untouched.
    glDisable(GL_DEPTH_TEST);
    glColor4f(r, g, b, a);
    drawScreenQuad();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
    glColor4fv(colour);
}

void glClearColorCommand(EffectCall& call) {
    glClearColor(call.number("R"), call.number("G"), call.number("B"), call.number("A"));
}

void glStateCommand(EffectCall& call) {
    std::string name = call.text("NAME");
    float value = call.number("VALUE");
    // v is rounded once for the switch checks, but ALPHA uses the unrounded value.
    int32_t v = nearest(value);
    // The switch table decides which names and values act; the branches below only
    // say how.
    const ParamWord* word = nullptr;
    for (const ParamWord& w : GlStateSwitches)
        if (name == w.text) word = &w;
    // An unknown name, or a value outside its word's list, does nothing.
    if (!word || !wordActsOn(*word, v)) return;
    if (name == "DEPTHFUNC") stateDepthFunc(v);
    else if (name == "BLEND") {
        if (v == 0) glDisable(GL_BLEND);
        else if (v == 1) glEnable(GL_BLEND);
    } else if (name == "BLENDFUNC") stateBlendFunc(v);
    else if (name == "ALPHA") glColor4f(1, 1, 1, value);
    else if (name == "CLEAR") {
        GLbitfield mask = 0;
        // CLEAR is a bit mask: 3 clears colour and depth, 4 clears only stencil, and 0 clears
        // nothing.
        if (v & 1) mask |= GL_COLOR_BUFFER_BIT;
        if (v & 2) mask |= GL_DEPTH_BUFFER_BIT;
        if (v & 4) mask |= GL_STENCIL_BUFFER_BIT;
        glClear(mask);
        carryNoteClear(v & 1, v & 2, v & 4);
    } else if (name == "STENCIL") stateStencil(v);
    else if (name == "STIPPLE") stateStipple(v);
}

void glViewportCommand(EffectCall& call) {
    // Nested GRAB passes never change the viewport here; GRAB manages its own.
    if (!call.mainPass) return;
    float x = call.number("X"), y = call.number("Y"), dx = call.number("DX"), dy = call.number("DY");
    // The command toggles: the first call sets the viewport, and while it is set, only a call with
    // some value of 0 or below restores the saved one.
    if (!ViewportState.changed) {
        int w = call.windowWidth, h = call.windowHeight;
        if (x < 0 || y < 0 || dx < 0 || dy < 0) {
            // One negative value turns all four into fractions of the window, so a positive one
            // flips sign: with x = -0.25 and dx = -0.5 on an 800-wide window, x becomes 200 and dx
            // becomes 400.
            x *= -w;
            dx *= -w;
            y *= -h;
            dy *= -h;
        }
        saveViewport();
        if (nearest(dx) > GlCaps.maxTextureSize) dx = static_cast<float>(GlCaps.maxTextureSize);
        if (nearest(dy) > GlCaps.maxTextureSize) dy = static_cast<float>(GlCaps.maxTextureSize);
        // This clips to the window: x = 600, dx = 400, w = 800 gives dx = 200.
        if (nearest(x + dx) > w) dx = w - x;
        if (nearest(y + dy) > h) dy = h - y;
        glViewport(nearest(x), nearest(y), nearest(dx), nearest(dy));
        ViewportState.changed = true;
    } else if (x <= 0 || y <= 0 || dx <= 0 || dy <= 0) {
        restoreSavedViewport();
        ViewportState.changed = false;
    }
}

void glGrabCommand(EffectCall& call) {
    int32_t material = findMaterial(call.text("NAME"));
    int32_t x = nearest(call.number("X")), y = nearest(call.number("Y"));
    float timePos = call.number("TIMEPOS");
    // A negative TIMEPOS grabs what is on screen now and also ends a viewport set by GL VIEWPORT.
    if (timePos < 0) {
        clampGrabSize(call, x, y);
        copyToTexture(material, x, y);
        if (call.mainPass && ViewportState.changed) {
            restoreSavedViewport();
            ViewportState.changed = false;
        }
        return;
    }
    // A TIMEPOS of 0, or any call inside a nested pass, does nothing, so grabs never nest.
    if (timePos == 0 || !call.mainPass) return;
    saveViewport();
    clampGrabSize(call, x, y);
    glViewport(0, 0, std::max(x, 0), std::max(y, 0));
    ViewportState.changed = true;
    // TIMEPOS is in seconds: with a rate of F frames per second, 2.5 gives nearest(2.5 * F).
    int32_t f = nearest(static_cast<double>(timePos) * FrameRate);
    int32_t range1 = call.integer("RANGE1"), range2 = call.integer("RANGE2");
    TimelineScript& timeline = *call.timeline;
    // The nested pass may touch the track list's effects; keep what we need first.
    Param* timeParam = call.find("TIMEPOS");
    FrameInputs nested{f, f, call.windowWidth, call.windowHeight, call.spectrum};
    // A time past the end of the timeline renders the current frame instead.
    if (f > timeline.endFrame) nested.currentFrame = nested.previousFrame = call.currentFrame;
    // The nested inputs carry no observer, so the nested pass's drawing is not measured
    // separately.
    runTimeline(timeline, nested, false, range1, range2);
    copyToTexture(material, x, y);
    restoreSavedViewport();
    ViewportState.changed = false;
    // The TIMEPOS constant is zeroed only after an in-range grab; when paramValue reads that
    // constant, later calls return early at the TIMEPOS == 0 check.
    if (f <= timeline.endFrame && timeParam) timeParam->constant = 0.0f;
}
