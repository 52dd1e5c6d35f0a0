// The per-frame terrain mesh without GL: the quadtree refinement around the eye
// with box culling of the middle-sized nodes, and the emission of crack-free
// leaf fans and model instances into the terrain object. Drawing the result is
// terrain_draw.cpp's job; `gltolv-tool terrain lod` and the tests call these alone.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "render/scene.h"
#include "render/terrain.h"

// Per-cell node markers of one frame.
constexpr uint8_t TerrainUntouched = 0x80;
constexpr uint8_t TerrainLeaf = 0;
constexpr uint8_t TerrainRefined = 1;
constexpr uint8_t TerrainCulled = 0xFF;

// A frame shows at most this many instances (one slot of the table stays free).
constexpr int32_t TerrainMaxInstances = TerrainInstanceSlots - 1;
// Array growth step of the terrain object, in vertices and in faces.
constexpr int32_t TerrainGrowth = 4096;

// The eye and the transform the box test projects node corners with, as GL holds
// them (column-major matrices, viewport x, y, width, height).
struct TerrainView {
    Vec3 eye;
    std::array<double, 16> modelview{};
    std::array<double, 16> projection{};
    std::array<int32_t, 4> viewport{};
};

// One frame's refinement: a marker per map cell and what was decided.
struct TerrainRefinement {
    std::vector<uint8_t> markers;
    int32_t leaves = 0;
    int32_t refined = 0;
    int32_t culled = 0;
};

// Whether the record can be refined at all: both sides powers of two from 2 up and
// every map holding width x height bytes. Anything else is drawn as nothing.
bool terrainUsable(const LodTerrain& terrain);

// The detail constant of a detail level; levels outside 0..4 take the nearest end.
float terrainDetailConstant(int32_t detailLevel);

// Marks every node from the root down: leaves where the eye is far for the node's
// size and roughness, culled nodes whose box lies beyond one side of the view.
void refineTerrain(const LodTerrain& terrain, const TerrainView& view, TerrainRefinement& out);

// Writes the leaves of a refinement into the terrain object (counts from 0, arrays
// grown as needed, earlier entries kept) and the instances of the refined nodes
// into the terrain's instance table.
void emitTerrain(LodTerrain& terrain, Object& mesh, const TerrainRefinement& refinement);

// Vertices of the mesh lying inside a side of a triangle that does not use them
// (where leaves two or more levels apart meet); 0 for a crack-free mesh. Reads
// map cells back from the texture coordinates, so only an emitted terrain qualifies;
// a mesh whose faces name missing vertices counts 0.
int32_t countTerrainTJunctions(const Object& mesh, int32_t width, int32_t height);

// The camera transform of the scene pass (eye looking at target, the up axis worked
// out from -z as the camera does) and a perspective projection, as GL would build
// them, for refining without a GL context.
std::array<double, 16> terrainLookAt(const Vec3& eye, const Vec3& target);
std::array<double, 16> terrainPerspective(double fovyDegrees, double aspect, double zNear, double zFar);
