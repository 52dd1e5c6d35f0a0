// The [LODTERRAIN] set-up: one PARAM line makes a terrain (TerrainList) with its
// height, roughness and object maps, a scene of its own holding the model file's
// objects and the terrain object the drawing rewrites every frame, and, unless the
// line names a material, a colour texture made from the same noise as the heights.
// Every random number comes from the run-time generator in a fixed order, so one
// definition file builds the same terrain on every run.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/scene.h"
#include "render/terrain.h"
#include "scenes/sections.h"

// Sides a terrain may have: powers of two in this range (the maps wrap with masks,
// and the texture generator makes the heights).
constexpr int32_t MinTerrainSide = 2;
constexpr int32_t MaxTerrainSide = 4096;
// detailLevel selects one of this many detail constants of the drawing.
constexpr int32_t MaxTerrainDetailLevel = 4;
// Object map cells are bytes: model objects past this many are never placed.
constexpr int32_t MaxTerrainModelObjects = 255;

// A PARAM line's values, converted.
struct TerrainParams {
    std::string name;                // #0: terrain, its scene, its object, its material
    int32_t width = 0, height = 0;   // #1, #2
    std::string heightProgram;       // #3 when it names a .TEX file
    float heightStrength = 0.0f;     // #3 otherwise: displacement of the noise heights
    std::array<float, 3> colour{};   // #4..#6
    float noiseStrength = 0.0f;      // #7: coloured noise over the texture, 0 none
    int32_t detailLevel = 0;         // #8
    std::string material;            // #9 when it starts with A-Z
    float opacity = 1.0f;            // #9 otherwise
    float sizeX = 0.0f, sizeY = 0.0f, sizeZ = 0.0f;  // #10..#12
    int32_t placementShift = 0;      // #13, only with a model
    std::string model;               // #14 or #15 when it names a .3DS file
    bool replace = false;            // #14 is REPLACE
};

// Converts a PARAM line of at least 14 values in the order the set-up reads them.
// False, with "PARAM value 2 (width): \"X\" is an invalid integer" (or float) in
// error, at the first value that must be a number and is not; values the line does
// not use are not read.
bool readTerrainParams(const std::vector<std::string>& values, TerrainParams& params, std::string& error);

// True when both sides are powers of two from MinTerrainSide to MaxTerrainSide.
bool terrainSidesValid(int32_t width, int32_t height);

// Builds the terrain of one PARAM line and appends its scene to SceneList (and its
// index to TerrainOwnedScenes); the caller finishes the scene later like any other.
// Messages start with `line`, the line's place ("FILE:LINE: PARAM"). Sides with
// more cells than MaxTerrainCells are held to it (render/frame_budget.h), with a
// message. Sides that are not allowed are refused with a message: no terrain,
// no material and no random numbers, but still an empty scene of that name, so the
// keys below the line do not act on the scene above. Returns the index of the new
// terrain in TerrainList, or -1 when refused.
int32_t createTerrain(const TerrainParams& params, const SceneServices& services, const std::string& line);

// Heights of a w x h map from generator noise displaced by k; sizes the generator
// to w x h and leaves its buffers for the texture.
void heightsFromNoise(std::vector<uint8_t>& heights, int32_t w, int32_t h, float k);
// Heights of a w x h map from a .TEX program (a missing file reads as empty);
// leaves the generator's buffers likewise.
void heightsFromProgram(std::vector<uint8_t>& heights, int32_t w, int32_t h, const std::string& file);

// Uploads a colour picture (R, G, B bytes, w x h) with every alpha byte set to
// `alpha`; returns the texture name.
using TerrainUploadFn = int32_t (*)(const uint8_t* rgb, int32_t w, int32_t h, uint8_t alpha);
// The player's upload: RGBA, mipmapped as the graphics settings say, repeating.
int32_t uploadTerrainPicture(const uint8_t* rgb, int32_t w, int32_t h, uint8_t alpha);
// Alpha byte of an opacity: held to 0..1, then to the nearest of 0..255.
uint8_t terrainAlphaByte(float opacity);
// The terrain's colour texture from the generator buffers the heights left: buffer
// 3 scaled by (r, g, b) darkened by fractal noise, with coloured noise of strength
// c over it when c is not 0. Draws its seeds whether or not it uploads; without an
// upload function (tools) the result is 0. Frees the generator's buffers.
int32_t terrainTexture(int32_t w, int32_t h, float r, float g, float b, float c, float a, TerrainUploadFn upload);

// Appends an object with the loader's defaults, the given name and no geometry;
// returns its index.
int32_t addObject(Scene& scene, const std::string& name);

// Roughness of every quadtree node of a w x h map (sides powers of two, at least 2):
// the largest distance of an edge midpoint from the middle of its corners, written
// at the node's centre cell. Coordinates wrap.
void computeTerrainErrors(std::span<const uint8_t> heights, std::span<uint8_t> errors, int32_t w, int32_t h);

// Scatters model objects over the nodes of the same quadtree down to half size
// minHalfSize: a node whose error shifted right by s (mod 32) exceeds 1 gets, two
// times in three, a random value 0..m in objectMap (0: none; k: object k - 1).
void placeTerrainObjects(std::span<const uint8_t> errors, std::span<uint8_t> objectMap, int32_t w, int32_t h,
                         int32_t minHalfSize, int32_t s, int32_t m);
