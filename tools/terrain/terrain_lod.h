// gltolv-tool terrain lod: one frame of a production terrain's refinement and
// emission, seen from a given eye through the player's projection, as JSON.
#pragma once
#include <string>
#include <vector>

#include "render/scene.h"
#include "render/terrain_refine.h"

// The JSON of one frame: leaves, refined and culled nodes, vertex and face counts,
// T-junctions and the instances (object, name, angle, position). `terrain` is a
// copy; its instances and capacities change, as a frame of the player changes them.
std::string terrainLodJson(LodTerrain terrain, const Scene& scene, const TerrainView& view);

// terrain lod [DIR] NAME --eye X,Y,Z --target X,Y,Z [--window WxH]
int terrainLodCommand(const std::vector<std::string>& args);
