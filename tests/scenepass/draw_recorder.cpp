// The recording wrapper of the object renderer (see draw_recorder.h). The test
// program is linked with --wrap for drawObject: the pass's calls arrive here, and the
// real renderer is reached as __real_<name>.
#include "draw_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#define DRAW_OBJECT _Z10drawObjectR6ObjectRK9FrameViewRK7Matrix4iRKSt5arrayI4Vec3Lm8EE
#define WRAPPED(prefix, name) WRAPPED2(prefix, name)
#define WRAPPED2(prefix, name) prefix##name
extern "C" void WRAPPED(__real_, DRAW_OBJECT)(Object&, const FrameView&, const Matrix4&, int32_t, const LightTable&);
extern "C" void WRAPPED(__wrap_, DRAW_OBJECT)(Object&, const FrameView&, const Matrix4&, int32_t, const LightTable&);

namespace passtest {

std::vector<DrawCall>& drawCalls() {
    static std::vector<DrawCall> calls;
    return calls;
}

std::vector<std::string> drawnNames() {
    std::vector<std::string> names;
    for (const DrawCall& c : drawCalls()) names.push_back(c.name);
    return names;
}

}  // namespace passtest

void WRAPPED(__wrap_, DRAW_OBJECT)(Object& object, const FrameView& view, const Matrix4& modelview, int32_t frame,
                                   const LightTable& lights) {
    passtest::DrawCall c;
    c.name = object.name;
    glGetFloatv(GL_MODELVIEW_MATRIX, c.modelview.m);
    c.modelviewArgument = modelview;
    // The renderer draws under OpenGL's matrix but works out visibility and
    // refraction from the one it is handed: they must be the same floats.
    if (!std::equal(std::begin(c.modelview.m), std::end(c.modelview.m), std::begin(modelview.m)))
        ADD_FAILURE() << object.name << " is drawn under another modelview than the one handed over";
    c.frame = frame;
    glGetFloatv(GL_TEXTURE_MATRIX, c.texture.m);
    c.lights = lights;
    c.fog = glIsEnabled(GL_FOG);
    c.blend = glIsEnabled(GL_BLEND);
    c.cullFace = glIsEnabled(GL_CULL_FACE);
    c.lighting = glIsEnabled(GL_LIGHTING);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &c.depthMask);
    glGetIntegerv(GL_BLEND_SRC, &c.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &c.blendDst);
    glGetFloatv(GL_CURRENT_COLOR, c.colour.data());
    passtest::drawCalls().push_back(c);
    WRAPPED(__real_, DRAW_OBJECT)(object, view, modelview, frame, lights);
}
