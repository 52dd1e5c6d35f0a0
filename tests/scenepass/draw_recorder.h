// The scene pass tests watch the object renderer: every object the pass hands it is
// recorded (order, matrices, lights, GL state) before the real renderer draws it.
#pragma once
#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "render/object_renderer.h"

namespace passtest {

struct DrawCall {
    std::string name;
    Matrix4 modelview;          // as OpenGL held it
    Matrix4 modelviewArgument;  // as the pass handed it over
    int32_t frame = 0;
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
