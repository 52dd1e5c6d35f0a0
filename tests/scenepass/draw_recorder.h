// A test double of the object renderer for the scene pass tests: instead of drawing
// it records which object was drawn, in which order, with which matrices, lights and
// GL state, so the tests can check what the pass handed it.
#pragma once
#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "render/object_renderer.h"

namespace passtest {

struct DrawCall {
    std::string name;
    Matrix4 modelview;
    Matrix4 texture;
    LightTable lights{};
    bool fog = false;
    bool blend = false;
    bool cullFace = false;
    bool lighting = false;
    GLboolean depthMask = GL_TRUE;
    GLint blendSrc = 0, blendDst = 0;
    std::array<GLfloat, 4> colour{};
};

std::vector<DrawCall>& drawCalls();
std::vector<std::string> drawnNames();

}  // namespace passtest
