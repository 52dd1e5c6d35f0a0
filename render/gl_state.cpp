// The renderer's record of the OpenGL state, and the calls that keep both in step.
#include "render/gl_state.h"

#include <GL/gl.h>

GlState readTimelineGlState() {
    // Lighting, fog, culling and fog colour are not read and keep the struct's defaults.
    GlState s;
    s.blend = glIsEnabled(GL_BLEND);
    GLint src = GL_ONE, dst = GL_ZERO, env = GL_MODULATE;
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    s.blendSrc = GLenum(src);
    s.blendDst = GLenum(dst);
    glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
    s.texture2d = glIsEnabled(GL_TEXTURE_2D);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    s.depthMask = depthMask;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
    s.textureEnv = GLenum(env);
    return s;
}

namespace {
void enable(GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); }
}  // namespace

// Each setter makes the GL call and then records the value. The record matches OpenGL only while
// every change goes through these setters.
void setBlend(GlState& s, bool on) {
    enable(GL_BLEND, on);
    s.blend = on;
}

void setBlendFunc(GlState& s, GlEnum src, GlEnum dst) {
    glBlendFunc(src, dst);
    s.blendSrc = src;
    s.blendDst = dst;
}

void setColour(GlState& s, const std::array<float, 4>& colour) {
    glColor4fv(colour.data());
    s.colour = colour;
}

void setDepthMask(GlState& s, bool on) {
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    s.depthMask = on;
}

void setLighting(GlState& s, bool on) {
    enable(GL_LIGHTING, on);
    s.lighting = on;
}

void setFog(GlState& s, bool on) {
    enable(GL_FOG, on);
    s.fog = on;
}

void setCullFace(GlState& s, bool on) {
    enable(GL_CULL_FACE, on);
    s.cullFace = on;
}

// Leaves the depth mask, lighting, fog, culling and texturing as they are.
void restoreBlendAndColour(GlState& s, const GlState& to) {
    setBlend(s, to.blend);
    setColour(s, to.colour);
    setBlendFunc(s, to.blendSrc, to.blendDst);
}
