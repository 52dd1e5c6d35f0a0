// The GL state the object renderer starts from and puts back, so that drawing an
// object leaves the frame's state as it found it without asking OpenGL what it was.
#include <GL/gl.h>
#include <GL/glext.h>

#include "core/graphics.h"
#include "render/object_passes.h"

void selectUnit(const ObjectDrawState& state, int unit) {
    if (!state.multitexture) return;
    GlCaps.activeTexture(GLenum(GL_TEXTURE0_ARB + unit));
    GlCaps.clientActiveTexture(GLenum(GL_TEXTURE0_ARB + unit));
}

ObjectDrawState objectDrawState(const GlState& known) {
    ObjectDrawState s{};
    s.multitexture = GlCaps.multitexture && GlCaps.activeTexture && GlCaps.clientActiveTexture;
    s.combine = GlCaps.combine;
    s.add = GlCaps.add;
    s.known = known;
    s.current = known.colour;
    return s;
}

namespace {
void setEnabled(GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); }
}  // namespace

void restoreDrawState(const ObjectDrawState& state) {
    unlockObjectArrays();
    // Unit 1 is the renderer's alone: it goes back to OpenGL's defaults.
    if (state.multitexture) {
        selectUnit(state, 1);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        if (state.combine) {
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_ARB, GL_MODULATE);
            glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE2_RGB_ARB, GL_CONSTANT_ARB);
            glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB_ARB, GL_SRC_ALPHA);
        }
        selectUnit(state, 0);
    }
    glDisable(GL_TEXTURE_1D);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(state.known.textureEnv));
    glLineWidth(1.0f);
    glPolygonMode(GL_FRONT, GL_FILL);
    glPolygonMode(GL_BACK, GL_FILL);
    glCullFace(GL_BACK);
    setEnabled(GL_LIGHTING, state.known.lighting);
    setEnabled(GL_TEXTURE_2D, state.known.texture2d);
    setEnabled(GL_BLEND, state.known.blend);
    setEnabled(GL_FOG, state.known.fog);
    glBlendFunc(state.known.blendSrc, state.known.blendDst);
    glDepthMask(state.known.depthMask ? GL_TRUE : GL_FALSE);
    glColor4fv(state.known.colour.data());
}
