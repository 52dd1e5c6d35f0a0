// The snapshot ring of a furry soft body: how many snapshots it holds and how it is
// (re)built. Shared by the object set-up and the timeline's FUR command; advancing
// and reading the ring while shells are drawn is the fur renderer's job.
#pragma once
#include <cstdint>

#include "render/scene.h"

// Fur layers a soft body may have: its snapshots share the vertex-frame slots.
constexpr int32_t MaxFlexFurLayers = MaxVertexFrames;

// Fur snapshots a furry soft body keeps: round(layers x laxity / 60) held to 1 .. 50.
int32_t furHistorySize(int32_t furLayers, float furLaxity);

// Frees whatever the ring holds and builds it afresh from the stored layers and
// laxity: furHistorySize snapshots, each a copy of the current vertices, index 0.
void rebuildFurHistory(Object& object);
