// The commands of the "GL" effect type: clear colour, full-screen polygons, GL
// state switches, stipple, viewport and grab-to-texture.
#pragma once
#include <GL/gl.h>

#include <cstdint>
#include <iterator>

#include "timeline/command_table.h"
#include "timeline/effect_call.h"
#include "timeline/viewport.h"

// The blend functions GL STATE BLENDFUNC and SCENE3D PARSYS BLENDFUNC choose by value.
struct BlendFunction {
    GLenum source, destination;
};
inline constexpr BlendFunction BlendFunctions[] = {{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                                   {GL_SRC_ALPHA, GL_ONE},
                                                   {GL_ONE, GL_ONE},
                                                   {GL_DST_COLOR, GL_SRC_COLOR},
                                                   {GL_SRC_ALPHA, GL_SRC_COLOR}};
inline constexpr int32_t BlendFunctionValues[] = {0, 1, 2, 3, 4};
static_assert(std::size(BlendFunctionValues) == std::size(BlendFunctions));
// The factors of blend function `value`; false, and the factors unchanged, for a
// value that names none.
bool blendFunctionFactors(int32_t value, GLenum& source, GLenum& destination);

// The switches of STATE by NAME, each with the rounded VALUEs it acts on (ALPHA and
// CLEAR take every value). STATE does nothing for any other name or value.
inline constexpr int32_t GlStateSignValues[] = {-1, 0, 1};
inline constexpr int32_t GlStateOnOffValues[] = {0, 1};
inline constexpr ParamWord GlStateSwitches[] = {
    {"DEPTHFUNC", GlStateSignValues}, {"BLEND", GlStateOnOffValues},  {"BLENDFUNC", BlendFunctionValues},
    {"ALPHA"},                        {"CLEAR"},                      {"STENCIL", GlStateSignValues},
    {"STIPPLE", GlStateSignValues},
};

void glFullScreenPoly(EffectCall& call);
void glClearColorCommand(EffectCall& call);
void glStateCommand(EffectCall& call);
void glViewportCommand(EffectCall& call);
void glGrabCommand(EffectCall& call);

// The stipple pattern (32 x 32 bits), initially the fly.
extern uint8_t StipplePattern[128];
void resetStipplePattern();
