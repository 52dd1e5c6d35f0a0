// The LOD terrains: height-field landscapes built by the [LODTERRAIN] set-up
// (scenes/) and drawn every frame around the camera by the renderer. Each owns a
// scene of its own: the objects of its model file, then the terrain object whose
// arrays the drawing rewrites.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/vecmath.h"

// Instances of model objects one frame may show (the drawing fills at most one fewer).
constexpr int32_t TerrainInstanceSlots = 300;
// Terrain object arrays at creation; the drawing grows them.
constexpr int32_t TerrainInitialFaces = 5000;
constexpr int32_t TerrainInitialVertices = 7500;

struct TerrainInstance {
    int32_t object = 0;  // index in the terrain's scene
    float angle = 0.0f;  // rotation about z, degrees
    Vec3 position;
};

struct LodTerrain {
    std::string name;
    int32_t width = 0;   // cells; a power of two
    int32_t height = 0;  // cells; a power of two
    int32_t detailLevel = 0;  // 0..4
    int32_t faceCapacity = TerrainInitialFaces;
    int32_t vertexCapacity = TerrainInitialVertices;
    std::vector<uint8_t> heights;    // width x height, row-major; 255 is the top
    std::vector<uint8_t> errors;     // roughness of the node centred on each node-centre cell
    std::vector<uint8_t> objectMap;  // 0 none; k > 0 an instance of object k - 1
    int32_t sceneIndex = -1;
    int32_t objectIndex = -1;  // the terrain object: always its scene's last object
    float sizeX = 0.0f, sizeY = 0.0f, sizeZ = 0.0f;
    int32_t instanceCount = 0;
    std::array<TerrainInstance, TerrainInstanceSlots> instances{};
};

// Every terrain of the production, in definition order; filled by loading stage 2.
extern std::vector<LodTerrain> TerrainList;
// SceneList indices of the scenes [LODTERRAIN] lines made, in order: the scenes of
// the terrains and the empty scenes of refused lines. RENDER never draws them itself.
extern std::vector<int32_t> TerrainOwnedScenes;
