// What a production may ask of one frame: one budget, read by the scene loader, the
// renderer, the timeline's SCENE3D commands and `gltolv-tool check`. Two kinds of
// figure live here. The frame budget is what this machine's software renderer draws
// in one frame; check warns of frames estimated above it and nobody holds them. The
// limits are far above it: a definition line or a timeline effect that asks for more
// is held to them, with a message, so no file can ask for minutes of work a frame.
// What a request costs and how it is held are decided here; the callers say so,
// naming their line or effect.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "render/scene.h"

// ---- The frame budget ----
// What Mesa's software renderer (llvmpipe, two shared cores, under Xvfb) draws in one
// frame at 30 frames per second, half the timeline's rate, measured with the
// benchmarks at 640 x 480: 20,000 lit, fogged faces in 8 to 12 ms (bench_scene_render),
// 2,000 blended particles of size 0.6 in 8 to 13 ms (bench_particles); the slower
// figures are taken, the machine being shared. Quoril's busiest frame asks for about
// 29,000 polygons and 220 particles.
constexpr int64_t FramePolygonBudget = 50000;
constexpr int64_t FrameParticleBudget = 5000;

// ---- Limits per scene, held by the loader and the timeline ----
// Twenty frames' worth of the frame budget, or more where the work is cheap; Quoril
// uses 2 systems, 220 particles, 28,512 copy-grid polygons, 480 soft-body vertices
// and 16,384 terrain cells.
constexpr int32_t MaxSceneParticleSystems = 64;
constexpr int64_t MaxSceneParticles = 100000;
// Polygons of the scene's COPY grids: faces times copies over every object drawn
// more than once.
constexpr int64_t MaxSceneCopyPolygons = 1000000;
// Rounded vertices of the scene's soft bodies (control edges times curve points).
constexpr int64_t MaxSceneSoftBodyVertices = 250000;
// Cells of one terrain (1024 x 1024).
constexpr int64_t MaxTerrainCells = int64_t(1) << 20;

// ---- COPY grids ----
// Copies on each side of the object, per axis.
constexpr int32_t MaxCopyCount = 16;

// The count an axis of a grid is drawn with: NaN as 0, held to +-MaxCopyCount.
float copyAxisCount(float count);
// Copies along one axis: 2 x nearest(count) + 1, none when that is below 1.
int64_t copyAxisCopies(float count);
// Copies of the whole grid (0 when an axis has none).
int64_t copyGridCopies(const std::array<float, 3>& counts);
// What a grid takes of its scene's MaxSceneCopyPolygons: faces x copies when the
// object is drawn more than once, else 0.
int64_t copyGridPolygons(const std::array<float, 3>& counts, int64_t faces);
// The counts held so that the grid takes at most `available` polygons: the axis with
// the most copies loses one on each side until it fits or one copy is left. Axes it
// does not shorten keep their counts; a grid that fits comes back as it was.
std::array<float, 3> holdCopyGrid(const std::array<float, 3>& counts, int64_t faces, int64_t available);
// Polygons of all the scene's COPY grids.
int64_t sceneCopyPolygons(const Scene& scene);
// Holds the object's grid to what its scene has left beside `otherGrids`, the
// polygons of the scene's other grids. Empty when it fits; else a sentence for the
// caller's message: what was asked, the limit, and what the grid was held to.
std::string holdObjectCopyGrid(Object& object, int64_t otherGrids);

// ---- Soft bodies ----
// Rounded vertices of a soft body made of a closed mesh of `faces` faces (3 / 2
// control edges a face) with the curve points `subdivisions` gives.
int64_t softBodyVertices(int64_t faces, int32_t subdivisions);
// `subdivisions` when its soft body fits in `available` rounded vertices; else the
// most curve points (odd, at least MinFlexSubdivisions) that fit; 0 when none do.
int32_t holdSubdivisions(int64_t faces, int32_t subdivisions, int64_t available);

// ---- What a hold says ----
// One sentence each, the same from the loader, the timeline and `gltolv-tool check`:
// what was asked, the limit, what the request was held to.
std::string copyGridHeldText(const std::string& object, int64_t faces, const std::array<float, 3>& asked,
                             const std::array<float, 3>& held, int64_t otherGrids);
std::string softBodyHeldText(const std::string& object, int64_t faces, int32_t asked, int32_t held,
                             int64_t otherSoftBodies);
std::string particlesHeldText(const std::string& system, int32_t asked, int32_t held);
std::string systemsRefusedText(int32_t refused);
std::string terrainHeldText(int32_t width, int32_t height, int32_t heldWidth, int32_t heldHeight);

// ---- Terrains ----
// Sides (powers of two) halved, the longer first, until width x height fits
// MaxTerrainCells.
void holdTerrainSides(int32_t& width, int32_t& height);
