// The terrain's maps: heights from noise or a texture program, the roughness of
// each quadtree node, and the model objects scattered over the rough nodes.
#include <algorithm>
#include <cstdlib>

#include "render/random.h"
#include "scenes/terrain.h"
#include "textures/gen.h"
#include "textures/gen_ops.h"

namespace {

constexpr int32_t SeedRange = 2147483647;

// Heights are the grey of the generator's result picture.
void heightsFromResult(std::vector<uint8_t>& heights, int32_t w, int32_t h) {
    const size_t cells = size_t(w) * size_t(h);
    heights.assign(cells, 0);
    const std::vector<uint8_t>& rgb = TexGen.genBuffers[GenResultBuffer];
    if (rgb.size() < cells * 3) return;
    for (size_t i = 0; i < cells; ++i)
        heights[i] = uint8_t((int32_t(rgb[3 * i]) + rgb[3 * i + 1] + rgb[3 * i + 2]) / 3);
}

struct MapView {
    int32_t w, h;
    int32_t at(int32_t x, int32_t y) const { return (x & (w - 1)) + (y & (h - 1)) * w; }
};

int32_t edgeError(std::span<const uint8_t> heights, const MapView& map, int32_t ax, int32_t ay, int32_t bx,
                  int32_t by, int32_t mx, int32_t my) {
    const int32_t a = heights[size_t(map.at(ax, ay))], b = heights[size_t(map.at(bx, by))];
    return std::abs((a + b) / 2 - int32_t(heights[size_t(map.at(mx, my))]));
}

void nodeError(std::span<const uint8_t> heights, std::span<uint8_t> errors, const MapView& map, int32_t x, int32_t y,
               int32_t hx, int32_t hy) {
    int32_t e = edgeError(heights, map, x - hx, y - hy, x + hx, y - hy, x, y - hy);                 // lower
    e = std::max(e, edgeError(heights, map, x + hx, y - hy, x + hx, y + hy, x + hx, y));            // right
    e = std::max(e, edgeError(heights, map, x - hx, y + hy, x + hx, y + hy, x, y + hy));            // upper
    e = std::max(e, edgeError(heights, map, x - hx, y - hy, x - hx, y + hy, x - hx, y));            // left
    errors[size_t(x + y * map.w)] = uint8_t(e);
    // Half size 1 is the last level with edge midpoints between its corners.
    if (hx <= 1 || hy <= 1) return;
    const int32_t qx = hx / 2, qy = hy / 2;
    nodeError(heights, errors, map, x - qx, y - qy, qx, qy);
    nodeError(heights, errors, map, x - qx, y + qy, qx, qy);
    nodeError(heights, errors, map, x + qx, y + qy, qx, qy);
    nodeError(heights, errors, map, x + qx, y - qy, qx, qy);
}

struct Placement {
    std::span<const uint8_t> errors;
    std::span<uint8_t> objectMap;
    int32_t w, minHalfSize, shift, models;
};

void placeAt(const Placement& p, int32_t x, int32_t y, int32_t hx, int32_t hy) {
    const size_t cell = size_t(x + y * p.w);
    if ((p.errors[cell] >> p.shift) > 1 && runtimeRandomInt(3) > 0)
        p.objectMap[cell] = uint8_t(runtimeRandomInt(p.models + 1));
    // Below 64 cells minHalfSize is 0, so half-size-1 nodes test their centre four
    // more times at half size 0; the draws that makes are part of the layout.
    if (!(p.minHalfSize < hx && p.minHalfSize < hy)) return;
    const int32_t qx = hx / 2, qy = hy / 2;
    placeAt(p, x - qx, y - qy, qx, qy);
    placeAt(p, x - qx, y + qy, qx, qy);
    placeAt(p, x + qx, y + qy, qx, qy);
    placeAt(p, x + qx, y - qy, qx, qy);
}

}  // namespace

void heightsFromNoise(std::vector<uint8_t>& heights, int32_t w, int32_t h, float k) {
    genSetSize(w, h);
    opNoise(0, 32, runtimeRandomInt(SeedRange), 256, false);
    opNoise(1, 64, runtimeRandomInt(SeedRange), 256, false);
    opDisplace(0, 1, 3, k, k);
    opFractalNoise(2, 32, runtimeRandomInt(SeedRange), 256, 140, 4, false);
    opBlur(2, 2);
    opMix(3, 2, 4, 1.0f, -0.3f);
    heightsFromResult(heights, w, h);
}

void heightsFromProgram(std::vector<uint8_t>& heights, int32_t w, int32_t h, const std::string& file) {
    genSetSize(w, h);
    genRunTexFile(file.c_str());
    heightsFromResult(heights, w, h);
}

void computeTerrainErrors(std::span<const uint8_t> heights, std::span<uint8_t> errors, int32_t w, int32_t h) {
    if (!terrainSidesValid(w, h) || heights.size() < size_t(w) * size_t(h) || errors.size() < heights.size()) return;
    nodeError(heights, errors, MapView{w, h}, w / 2, h / 2, w / 2, h / 2);
}

void placeTerrainObjects(std::span<const uint8_t> errors, std::span<uint8_t> objectMap, int32_t w, int32_t h,
                         int32_t minHalfSize, int32_t s, int32_t m) {
    std::fill(objectMap.begin(), objectMap.end(), uint8_t(0));
    if (!terrainSidesValid(w, h) || errors.size() < size_t(w) * size_t(h) || objectMap.size() < errors.size()) return;
    // Beyond 255 the values would wrap onto other objects; createTerrain reports it.
    m = std::clamp(m, 0, MaxTerrainModelObjects);
    placeAt(Placement{errors, objectMap, w, minHalfSize, s & 31, m}, w / 2, h / 2, w / 2, h / 2);
}
