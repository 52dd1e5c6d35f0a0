// Drawing a scene's terrain each frame: refined and emitted around the camera's eye,
// then the terrain object and its instances through the object renderer.
#pragma once
#include <cstdint>
#include <vector>

#include "render/frame_view.h"
#include "render/draw_items.h"

// Terrain terrainIndex of TerrainList, seen in the view (whose camera places it):
// its object and instances as draw items appended to `items`, from the GL state gl,
// which it keeps up to date.
void drawTerrain(int32_t terrainIndex, const FrameView& view, GlState& gl, std::vector<DrawItem>& items);
