/*
 * Holds the global scene and terrain lists, plus small lookups on one scene: its active camera,
 * its lights in use and the corners of a box.
 */
#include "render/scene.h"
#include "render/terrain.h"

std::vector<Scene> SceneList;
std::vector<LodTerrain> TerrainList;
std::vector<int32_t> TerrainOwnedScenes;

const Camera* activeCamera(const Scene& scene) {
    if (scene.activeCamera < 0 || size_t(scene.activeCamera) >= scene.cameras.size()) return nullptr;
    return &scene.cameras[size_t(scene.activeCamera)];
}

int32_t sceneLightCount(const Scene& scene) {
    // Ten lights, for example, count as MaxSceneLights (8).
    return scene.lights.size() > size_t(MaxSceneLights) ? MaxSceneLights : int32_t(scene.lights.size());
}

std::array<Vec3, 8> boxCorners(const Vec3& lo, const Vec3& hi) {
    // Bit 0 of the index picks hi.z, bit 1 hi.x and bit 2 hi.y, so corner 0 is the minimum and
    // corner 7 the maximum.
    return {Vec3{lo.x, lo.y, lo.z}, Vec3{lo.x, lo.y, hi.z}, Vec3{hi.x, lo.y, lo.z}, Vec3{hi.x, lo.y, hi.z},
            Vec3{lo.x, hi.y, lo.z}, Vec3{lo.x, hi.y, hi.z}, Vec3{hi.x, hi.y, lo.z}, Vec3{hi.x, hi.y, hi.z}};
}
