// Builds a production's terrains without a display: the materials' texture programs
// and the scene sections run as loading stages 1 and 2 run them, in file order with
// every random number, but nothing is uploaded (textures stay 0).
#pragma once
#include <cstdint>
#include <string>

struct TerrainReplay {
    bool ok = true;
    std::string error;    // a bad number: the player would stop loading there
    int32_t terrain = -1; // index in TerrainList of the first terrain named as asked, or -1
};

// Run in the production's folder (quoril.dat opened by the caller, or files on disk).
// Fills MaterialList, SceneList and TerrainList from empty, reading the scene sections
// up to the first terrain named `name` (all of them when there is none).
TerrainReplay replayTerrains(const std::string& name);

// Prints the message and the usage of the terrain commands; returns the usage status 2.
int terrainUsage(const std::string& message);

// Enters DIR, opens its quoril.dat as the player does and builds the terrains up to
// the first one named NAME. Null, with a message on standard error and the exit
// status in `status`, when DIR is no folder or no such terrain is built.
struct LodTerrain;
const LodTerrain* buildNamedTerrain(const std::string& dir, const std::string& name, int& status);
