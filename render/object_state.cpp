// Saving and restoring the GL state the object renderer touches, so that drawing an
// object leaves the frame's state as it found it.
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/graphics.h"
#include "render/object_passes.h"

void selectUnit(const ObjectDrawState& state, int unit) {
    if (!state.multitexture) return;
    GlCaps.activeTexture(GLenum(GL_TEXTURE0_ARB + unit));
    GlCaps.clientActiveTexture(GLenum(GL_TEXTURE0_ARB + unit));
}

ObjectDrawState saveDrawState() {
    ObjectDrawState s{};
    s.multitexture = GlCaps.multitexture && GlCaps.activeTexture && GlCaps.clientActiveTexture;
    s.combine = GlCaps.combine;
    s.add = GlCaps.add;
    s.activeUnit = s.clientUnit = GL_TEXTURE0_ARB;
    if (s.multitexture) {
        glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &s.activeUnit);
        glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &s.clientUnit);
        selectUnit(s, 0);
    }
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    s.blend = glIsEnabled(GL_BLEND);
    s.fog = glIsEnabled(GL_FOG);
    glGetFloatv(GL_FOG_COLOR, s.fogColour);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    return s;
}

ObjectSideState saveSideState(const ObjectDrawState& state) {
    ObjectSideState s{};
    if (state.multitexture) {
        selectUnit(state, 1);
        s.unit1Texture2d = glIsEnabled(GL_TEXTURE_2D);
        s.unit1TexGenS = glIsEnabled(GL_TEXTURE_GEN_S);
        s.unit1TexGenT = glIsEnabled(GL_TEXTURE_GEN_T);
        s.unit1Coords = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.unit1Env);
        if (state.combine) {
            glGetTexEnviv(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, &s.unit1CombineRgb);
            glGetTexEnviv(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, &s.unit1Source2);
            glGetTexEnviv(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, &s.unit1Operand2);
        }
        selectUnit(state, 0);
    }
    s.texture1d = glIsEnabled(GL_TEXTURE_1D);
    s.lineSmooth = glIsEnabled(GL_LINE_SMOOTH);
    s.texGenS = glIsEnabled(GL_TEXTURE_GEN_S);
    s.texGenT = glIsEnabled(GL_TEXTURE_GEN_T);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.unit0Env);
    s.arrays[0] = glIsEnabled(GL_VERTEX_ARRAY);
    s.arrays[1] = glIsEnabled(GL_NORMAL_ARRAY);
    s.arrays[2] = glIsEnabled(GL_COLOR_ARRAY);
    s.arrays[3] = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    glGetIntegerv(GL_CULL_FACE_MODE, &s.cullFace);
    glGetIntegerv(GL_LINE_SMOOTH_HINT, &s.lineSmoothHint);
    return s;
}

namespace {
void setEnabled(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }
void setClientArray(GLenum array, GLboolean on) { on ? glEnableClientState(array) : glDisableClientState(array); }
}  // namespace

void restoreDrawState(const ObjectDrawState& state, const ObjectSideState& side) {
    unlockObjectArrays();
    if (state.multitexture) {
        selectUnit(state, 1);
        setEnabled(GL_TEXTURE_2D, side.unit1Texture2d);
        setEnabled(GL_TEXTURE_GEN_S, side.unit1TexGenS);
        setEnabled(GL_TEXTURE_GEN_T, side.unit1TexGenT);
        setClientArray(GL_TEXTURE_COORD_ARRAY, side.unit1Coords);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, side.unit1Env);
        if (state.combine) {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, side.unit1CombineRgb);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, side.unit1Source2);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, side.unit1Operand2);
        }
        selectUnit(state, 0);
    }
    setEnabled(GL_TEXTURE_1D, side.texture1d);
    setEnabled(GL_LINE_SMOOTH, side.lineSmooth);
    setEnabled(GL_TEXTURE_GEN_S, side.texGenS);
    setEnabled(GL_TEXTURE_GEN_T, side.texGenT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, side.unit0Env);
    setClientArray(GL_VERTEX_ARRAY, side.arrays[0]);
    setClientArray(GL_NORMAL_ARRAY, side.arrays[1]);
    setClientArray(GL_COLOR_ARRAY, side.arrays[2]);
    setClientArray(GL_TEXTURE_COORD_ARRAY, side.arrays[3]);
    glLineWidth(side.lineWidth);
    glPolygonMode(GL_FRONT, GLenum(side.polygonMode[0]));
    glPolygonMode(GL_BACK, GLenum(side.polygonMode[1]));
    glCullFace(GLenum(side.cullFace));
    glHint(GL_LINE_SMOOTH_HINT, GLenum(side.lineSmoothHint));
    setEnabled(GL_LIGHTING, state.lighting);
    setEnabled(GL_TEXTURE_2D, state.texture2d);
    setEnabled(GL_BLEND, state.blend);
    setEnabled(GL_FOG, state.fog);
    glFogfv(GL_FOG_COLOR, state.fogColour);
    glBlendFunc(GLenum(state.blendSrc), GLenum(state.blendDst));
    glDepthMask(state.depthMask);
    glColor4fv(state.colour);
    if (state.multitexture) {
        GlCaps.activeTexture(GLenum(state.activeUnit));
        GlCaps.clientActiveTexture(GLenum(state.clientUnit));
    }
}
