// The scene pass tests watch what the pass hands the object renderer: after each
// pass, the frame's draw items are turned into calls (order, matrices, lights, and
// the GL state each is drawn from), appended to the calls recorded so far.
#pragma once
#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

#include "render/draw_items.h"
#include "render/scene.h"

namespace passtest {

struct DrawCall {
    std::string name;
    DrawPass pass = DrawPass::Opaque;
    Matrix4 modelview;
    int32_t frame = 0;
    Matrix4 texture;  // identity unless the item tiles its texture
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

// Appends the calls of the scene's last pass.
void recordFrame(const Scene& scene);
// renderScene, then recordFrame.
void renderAndRecord(Scene& scene, int32_t frame, int32_t previousFrame);

}  // namespace passtest
