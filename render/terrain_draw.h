// Drawing a scene's terrain each frame: refined and emitted around the camera's eye,
// then the terrain object and its instances through the object renderer.
#pragma once
#include <cstdint>

#include "render/frame_view.h"

// Terrain terrainIndex of TerrainList, seen in the view (whose camera places it).
void drawTerrain(int32_t terrainIndex, const FrameView& view);
