// Fur: a furry object drawn again as a stack of translucent shells, each larger,
// lighter and more transparent than the one below, bent along the fur's
// displacement and lagging behind the object's motion. Rigid objects lag along their
// position track, soft bodies through their ring of vertex snapshots (sized and
// rebuilt by fur_history). The shells themselves go through the object renderer.
#pragma once
#include <cstdint>

#include "render/frame_view.h"
#include "render/draw_items.h"
#include "render/scene.h"

// Shells one fur draw may have, rigid or soft: each draws the whole object again.
constexpr int32_t MaxFurShells = MaxVertexFrames;

// Shells drawn for `layers` at a screen factor (0.25 far .. 1 near), held to
// 0 .. MaxFurShells.
int32_t furShellCount(float screenFactor, int32_t layers);

// How shell i of `shells` looks: grey and alpha of its colour, growth and bend.
struct FurShellLook {
    float grey = 0.0f;
    float alpha = 0.0f;
    float scale = 0.0f;  // relative growth, sqrt(i / shells) x furLength
    Vec3 displacement;   // furDisplacement x i / shells
};
FurShellLook furShellLook(const Object& object, int32_t shell, int32_t shells);

// Soft bodies: how many drawn frames shell i of `shells` lags (layers as set, before
// the screen factor), and the ring slot that lag reads. writeIndex is the ring's
// index after this frame's snapshot was written, so a lag of 1 reads that snapshot;
// lags are held to 1 .. ringSize (a lag of 0 would wrap round to the oldest one).
int32_t flexFurDelay(int32_t shell, int32_t shells, int32_t layers, float laxity, int32_t frame);
int32_t furRingSlot(int32_t writeIndex, int32_t delay, int32_t ringSize);

// Rigid objects: the timeline frame whose pose shell i of `shells` shows (negative:
// before the lag has elapsed, the shell shows frame 0).
int32_t rigidFurFrame(int32_t shell, int32_t shells, float laxity, int32_t frame);

// Draws the shells of fur object `objectIndex` with lights in its local space, each
// a draw item appended to `items`, and advances a soft body's snapshot ring by one.
// Starts from the GL state gl and keeps it up to date: leaves blending on, fog as
// the scene has it, lighting as the scene pass sets it and the entry colour.
void drawFurShells(Scene& scene, int32_t objectIndex, const FrameView& view, const LightTable& lights, GlState& gl,
                   std::vector<DrawItem>& items);
