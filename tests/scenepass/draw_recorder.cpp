// The calls of a scene pass, read from its draw items (see draw_recorder.h).
#include "draw_recorder.h"

#include <gtest/gtest.h>

#include "render/scene_pass.h"
#include "render/terrain.h"

namespace passtest {

// The function-local static keeps every call recordFrame has appended, in order, across frames and
// scenes. Nothing in this file clears it.
std::vector<DrawCall>& drawCalls() {
    static std::vector<DrawCall> calls;
    return calls;
}

// The names of the recorded calls, in the order they were recorded.
std::vector<std::string> drawnNames() {
    std::vector<std::string> names;
    for (const DrawCall& c : drawCalls()) names.push_back(c.name);
    return names;
}

namespace {
// The object an item draws: terrain items index the terrain's own scene.
const Object* itemObject(const Scene& scene, const DrawItem& item) {
    // Terrain items index the objects of the scene that the terrain entry names; every other item
    // indexes the given scene. Any index out of range along the way gives null.
    const Scene* owner = &scene;
    if (item.pass == DrawPass::Terrain) {
        if (scene.terrainIndex < 0 || size_t(scene.terrainIndex) >= TerrainList.size()) return nullptr;
        const int32_t s = TerrainList[size_t(scene.terrainIndex)].sceneIndex;
        if (s < 0 || size_t(s) >= SceneList.size()) return nullptr;
        owner = &SceneList[size_t(s)];
    }
    if (item.object < 0 || size_t(item.object) >= owner->objects.size()) return nullptr;
    return &owner->objects[size_t(item.object)];
}
}  // namespace

void recordFrame(const Scene& scene) {
    for (const DrawItem& item : scene.lastFrame.items) {
        const Object* object = itemObject(scene, item);
        // An item that cannot be resolved fails the test but records nothing, so the calls can be
        // fewer than the items.
        if (!object) {
            ADD_FAILURE() << "an item names object " << item.object << ", which its scene does not have";
            continue;
        }
        DrawCall c;
        c.name = object->asset.name;
        c.pass = item.pass;
        c.modelview = item.modelview;
        c.frame = item.frame;
        // Left at the default matrix unless the item tiles its texture.
        if (item.tiled) c.texture = item.textureMatrix;
        c.lights = item.lights;
        c.fog = item.state.fog;
        c.blend = item.state.blend;
        c.cullFace = item.state.cullFace;
        c.lighting = item.state.lighting;
        c.depthMask = item.state.depthMask ? GL_TRUE : GL_FALSE;
        c.blendSrc = GLint(item.state.blendSrc);
        c.blendDst = GLint(item.state.blendDst);
        c.colour = item.state.colour;
        drawCalls().push_back(c);
    }
}

// The order is needed: recordFrame reads scene.lastFrame, which renderScene fills.
void renderAndRecord(Scene& scene, int32_t frame, int32_t previousFrame) {
    renderScene(scene, frame, previousFrame);
    recordFrame(scene);
}

}  // namespace passtest
