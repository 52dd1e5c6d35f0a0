// What tests that call the object renderer directly share: the renderer draws from
// its record of the GL state without asking OpenGL, so a test hands it a record read
// from OpenGL as it is now, and can compare OpenGL with a record afterwards.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <sstream>
#include <string>

#include "render/draw_items.h"

namespace glprobe {

// The GL state as OpenGL has it now, on the active texture unit (which the renderer
// expects to be unit 0).
inline GlState probeGlState() {
    // The timeline's share as the scene pass reads it, and the rest the pass sets itself.
    GlState s = readTimelineGlState();
    s.lighting = glIsEnabled(GL_LIGHTING);
    s.fog = glIsEnabled(GL_FOG);
    glGetFloatv(GL_FOG_COLOR, s.fogColour.data());
    s.cullFace = glIsEnabled(GL_CULL_FACE);
    return s;
}

// An item of the opaque pass under `modelview` at `frame` with `lights`, drawn from
// the state OpenGL has now.
inline DrawItem itemFromGl(const Matrix4& modelview, int32_t frame = 0, const LightTable& lights = {}) {
    DrawItem item;
    item.pass = DrawPass::Opaque;
    item.frame = frame;
    item.modelview = modelview;
    item.lights = lights;
    item.state = probeGlState();
    return item;
}

// The fields on which two records differ, named; empty when they agree.
inline std::string glStateDifferences(const GlState& want, const GlState& got) {
    std::ostringstream out;
    auto field = [&](const char* name, auto a, auto b) {
        if (a != b) out << name << ' ';
    };
    field("blend", want.blend, got.blend);
    field("blendSrc", want.blendSrc, got.blendSrc);
    field("blendDst", want.blendDst, got.blendDst);
    field("colour", want.colour, got.colour);
    field("texture2d", want.texture2d, got.texture2d);
    field("depthMask", want.depthMask, got.depthMask);
    field("textureEnv", want.textureEnv, got.textureEnv);
    field("lighting", want.lighting, got.lighting);
    field("fog", want.fog, got.fog);
    // Fog's colour only shows while fog is on.
    if (want.fog || got.fog) field("fogColour", want.fogColour, got.fogColour);
    field("cullFace", want.cullFace, got.cullFace);
    return out.str();
}

}  // namespace glprobe
