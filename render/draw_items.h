// The draw items of a scene pass and the back end that draws them. The pass makes
// one item per draw of an object, in its order (terrain, opaque objects and their
// copies, blended objects and fur shells, refracting objects), and hands each to
// drawItem; the scene keeps the frame's items in lastFrame for inspection.
#pragma once
#include <cstdint>
#include <vector>

#include "render/frame_view.h"
#include "render/gl_state.h"

struct Object;

enum class DrawPass : uint8_t { Terrain, Opaque, Blended, FurShell, Refraction };

struct DrawItem {
    DrawPass pass = DrawPass::Opaque;
    int32_t object = -1;  // in the scene drawn; for terrain items, in the terrain's own scene
    int32_t frame = 0;    // the frame its animation is at
    Matrix4 modelview;
    bool tiled = false;  // a COPY grid tiles the texture: textureMatrix is its texture matrix
    Matrix4 textureMatrix;
    LightTable lights{};  // the scene's lights in the object's local space
    GlState state;        // the OpenGL state it is drawn from
    // A fur shell draws the fur map in place of the texture map, and a soft body's
    // shell one of the snapshots of its earlier shapes.
    bool textureOverride = false;
    GlName texture = 0;
    GlEnum textureEnv = GlValue::Modulate;
    int32_t vertexSnapshot = -1;  // index into the object's furHistory; -1: its own vertices
};

// Loads the item's matrices and draws the object through the object renderer, from
// the state the item records (which OpenGL has).
void drawItem(Object& object, const FrameView& view, const DrawItem& item);

// Records the item with the GL state it is drawn from and draws it.
void emitDrawItem(std::vector<DrawItem>& items, Object& object, const FrameView& view, DrawItem item,
                  const GlState& state);
