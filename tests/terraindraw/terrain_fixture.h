// Terrain records filled by hand for the drawing tests: heights from a function of
// the cell with the set-up's node roughness, and views that see everything or look
// from a given eye.
#pragma once
#include <cmath>
#include <cstdint>
#include <functional>

#include "render/terrain_refine.h"
#include "scenes/terrain.h"

namespace terraintest {

// A w x h terrain of size (sx, sy, sz) with heights from f(x, y), its roughness
// measured and an empty object map.
inline LodTerrain makeTerrain(int32_t w, int32_t h, float sx, float sy, float sz,
                              const std::function<uint8_t(int32_t, int32_t)>& f) {
    LodTerrain t;
    t.name = "GROUND";
    t.width = w;
    t.height = h;
    t.sizeX = sx;
    t.sizeY = sy;
    t.sizeZ = sz;
    const size_t cells = size_t(w) * size_t(h);
    t.heights.resize(cells);
    t.errors.assign(cells, 0);
    t.objectMap.assign(cells, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) t.heights[size_t(x) + size_t(y) * size_t(w)] = f(x, y);
    computeTerrainErrors(t.heights, t.errors, w, h);
    return t;
}

// Rolling hills with some roughness, deterministic.
inline uint8_t hills(int32_t x, int32_t y) {
    const double v = 110 + 60 * std::sin(x * 0.21) * std::cos(y * 0.17) + 40 * std::sin((x + 2 * y) * 0.9);
    return uint8_t(std::lround(std::fmax(0.0, std::fmin(255.0, v))));
}

// An orthographic view over the whole terrain: no node is ever outside it.
inline TerrainView seeAll(const LodTerrain& t, Vec3 eye) {
    TerrainView v;
    v.eye = eye;
    v.modelview = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    v.projection = {};
    v.projection[0] = 1.9 / t.sizeX;
    v.projection[5] = 1.9 / t.sizeY;
    v.projection[10] = 0.9 / (t.sizeZ + 1.0);
    v.projection[15] = 1.0;
    v.viewport = {0, 0, 640, 480};
    return v;
}

// The player's camera and projection from an eye looking at a target.
inline TerrainView lookFrom(Vec3 eye, Vec3 target, int32_t width = 640, int32_t height = 480) {
    TerrainView v;
    v.eye = eye;
    v.modelview = terrainLookAt(eye, target);
    v.projection = terrainPerspective(45.0, 1.3333, 1.0, 50.0);
    v.viewport = {0, 0, width, height};
    return v;
}

// Half size of the node centred on a cell: the lowest set bit of its coordinate.
inline int32_t halfSizeAt(int32_t coordinate) { return coordinate & -coordinate; }

}  // namespace terraintest
