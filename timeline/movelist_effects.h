// Move-list picture effects: the feedback warp through the move tables, painting
// into the picture, the upload into the material's texture, and the three MOVELIST
// commands. The records and the table rebuild belong to textures/movelist_defs.h.
#pragma once
#include <cstdint>
#include <vector>

#include "textures/movelist_defs.h"
#include "timeline/effect_call.h"

// One feedback step: every pixel samples frontImage bilinearly at the mix of the
// list's moveTable (weight 32767 - factor) and `other` (weight factor, clamped to
// 0 .. 32767), written to backImage; then the pictures swap. `other` must have one
// entry per pixel of the list, else nothing happens.
void warpPicture(MoveList& list, const std::vector<MoveEntry>& other, int32_t factor);

// Paints into frontImage at local time t: the list's picture (when it has one) in
// its picture mode, then style 0 circles, 1 strokes, 10 spectrum dots or 11
// spectrum rings (other styles add nothing). spectrum holds SpectrumBandsCount
// bands; null reads as silence.
void paintPicture(MoveList& list, int32_t t, int32_t style, int32_t amount, float speed, const float* spectrum);

// Replaces level 0 of the list's texture from (0, 0) with frontImage, each side
// limited to the maximum texture size and to the texture's own size. A list
// without texture uploads nothing.
void uploadPicture(const MoveList& list);

// The warp factor of RENDER: nearest((sin(t x pi x speed) + 1) x 16383.5).
int32_t moveListWarpFactor(int32_t localTime, float speed);

// The MOVELIST commands (every move list whose name contains NAME).
void moveListRenderCommand(EffectCall& call);
void moveListRefreshCommand(EffectCall& call);
void moveListRender2PicCommand(EffectCall& call);
