// The recording object renderer (see draw_recorder.h).
#include "draw_recorder.h"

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

void drawObject(Object& object, const Scene&, int32_t, const LightTable& lights) {
    passtest::DrawCall c;
    c.name = object.name;
    glGetFloatv(GL_MODELVIEW_MATRIX, c.modelview.m);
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
}
