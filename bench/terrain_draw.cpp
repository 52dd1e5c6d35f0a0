// Terrains at 640 x 480 for maps of 256 and 1024 cells a side over the same ground,
// around a low camera: the refinement and emission alone, the drawn mesh, and the
// mesh with its instances (glFinish inside the timing). The set-up has its own
// benchmark (terrain_setup.cpp).
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <algorithm>
#include <vector>

#include "bench/bench_window.h"
#include "render/random.h"
#include "render/stats.h"
#include "render/terrain_draw.h"
#include "tests/support/gl_state_probe.h"
#include "render/terrain_refine.h"
#include "scenes/terrain.h"
#include "textures/material.h"

namespace {

constexpr int W = 640, H = 480;
const Vec3 Eye{0, -100, 12};
const Vec3 Target{0, -60, 4};

// A tree-like model of 200 faces: a 10 x 10 grid folded into a cone.
Object modelObject() {
    Object o;
    o.asset.name = "TREE";
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i) {
            const double a = i / 10.0 * 2 * 3.14159265, r = 0.4 * (1 - j / 10.0);
            o.asset.vertices.push_back({float(r * std::cos(a)), float(r * std::sin(a)), float(j * 0.12)});
            o.asset.vertexNormals.push_back({float(std::cos(a)), float(std::sin(a)), 0.3f});
            o.asset.texCoords.insert(o.asset.texCoords.end(), {float(i / 10.0), float(j / 10.0)});
        }
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            const int32_t a = j * 11 + i, b = a + 1, c = a + 12, d = a + 11;
            o.asset.faces.insert(o.asset.faces.end(), {a, b, c, a, c, d});
        }
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    o.asset.texCoordCount = o.asset.vertexCount;
    o.asset.boundingCorners = boxCorners({-0.4f, -0.4f, 0}, {0.4f, 0.4f, 1.2f});
    o.asset.hasBounds = true;
    o.derived.frustumTest = true;
    return o;
}

// The set-up's terrain: `side` cells of noise heights over 60 x 60 x 6 units with
// its generated texture (uploaded when `upload`). The run-time generator's first
// draw is 0, which would seed flat noise: one draw is spent first.
TerrainParams groundParams(int32_t side) {
    TerrainParams p;
    p.name = "GROUND";
    p.width = p.height = side;
    p.heightStrength = 8.0f;
    p.colour = {0.8f, 1.4f, 0.6f};
    p.noiseStrength = 0.3f;
    p.detailLevel = 2;
    p.opacity = 1.0f;
    p.sizeX = p.sizeY = 256.0f;
    p.sizeZ = 16.0f;
    return p;
}

void clearTerrains() {
    for (const Material& m : MaterialList) {
        const GLuint texture = GLuint(m.texture);
        if (texture) glDeleteTextures(1, &texture);
    }
    MaterialList.clear();
    SceneList.clear();
    TerrainList.clear();
    TerrainOwnedScenes.clear();
}

void createGround(int32_t side, bool upload) {
    clearTerrains();
    resetRandomGenerators();
    runtimeRandomInt(2);
    SceneServices services;
    if (upload) services.uploadTerrainTexture = uploadTerrainPicture;
    createTerrain(groundParams(side), services, "PARAM=GROUND");
}

// Terrain 0 from the set-up, with a 200-face model put before the terrain object
// on every node the placement visits (about 100 of them refined) when `instances`.
void buildTerrain(int32_t side, bool instances) {
    createGround(side, true);
    LodTerrain& t = TerrainList[0];
    Scene& s = SceneList[size_t(t.sceneIndex)];
    s.objects.insert(s.objects.begin(), modelObject());
    ++t.objectIndex;
    std::fill(t.objectMap.begin(), t.objectMap.end(), uint8_t(0));
    if (!instances) return;
    for (int32_t half = std::max(4, side / 64); half < side; half *= 2)
        for (int32_t y = half; y < side; y += 2 * half)
            for (int32_t x = half; x < side; x += 2 * half) t.objectMap[size_t(x) + size_t(y) * size_t(side)] = 1;
}

void setView() {
    openBenchWindow("terrain", W, H);
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, 1.3333, 1.0, 50.0);
    glMatrixMode(GL_MODELVIEW);
    const auto m = terrainLookAt(Eye, Target);
    glLoadMatrixd(m.data());
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
}

// The view setView gives GL, for refining without it.
TerrainView benchView() {
    TerrainView v;
    v.eye = Eye;
    v.modelview = terrainLookAt(Eye, Target);
    v.projection = terrainPerspective(45.0, 1.3333, 1.0, 50.0);
    v.viewport = {0, 0, W, H};
    return v;
}

void reportMesh(benchmark::State& state, const TerrainRefinement& r) {
    const LodTerrain& t = TerrainList[0];
    const Object& ground = SceneList[size_t(t.sceneIndex)].objects[size_t(t.objectIndex)];
    state.counters["leaves"] = r.leaves;
    state.counters["faces"] = ground.asset.faceCount;
    state.counters["instances"] = t.instanceCount;
    state.counters["tJunctions"] = countTerrainTJunctions(ground, t.width, t.height);
}

void RefineAndEmit(benchmark::State& state) {
    setView();
    buildTerrain(int32_t(state.range(0)), true);
    const TerrainView view = benchView();
    TerrainRefinement r;
    for (auto _ : state) {
        refineTerrain(TerrainList[0], view, r);
        emitTerrain(TerrainList[0], SceneList[0].objects[size_t(TerrainList[0].objectIndex)], r);
        benchmark::DoNotOptimize(TerrainList[0].instanceCount);
    }
    reportMesh(state, r);
}
BENCHMARK(RefineAndEmit)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// The whole drawTerrain call: refinement, emission, the mesh and (with the second
// argument set) its instances.
void DrawTerrain(benchmark::State& state) {
    setView();
    buildTerrain(int32_t(state.range(0)), state.range(1) != 0);
    // The camera at Eye under the matrix setView loaded.
    FrameView view = frameViewFromGl(Scene{}, 0, 0);
    view.hasCamera = true;
    view.camera.eye = Eye;
    view.camera.target = Target;
    view.camera.looks = true;
    glGetFloatv(GL_MODELVIEW_MATRIX, view.view.m);
    objectsDrawn = polygonsDrawn = 0;
    GlState gl = glprobe::probeGlState();
    std::vector<DrawItem> items;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        items.clear();
        drawTerrain(0, view, gl, items);
        glFinish();
    }
    // Per frame: the terrain object and the instances inside the view, and their faces.
    state.counters["objectsDrawn"] = double(objectsDrawn) / double(state.iterations());
    state.counters["polygonsDrawn"] = double(polygonsDrawn) / double(state.iterations());
    TerrainRefinement r;
    refineTerrain(TerrainList[0], benchView(), r);
    reportMesh(state, r);
}
BENCHMARK(DrawTerrain)
    ->ArgNames({"side", "instances"})
    ->Args({256, 0})
    ->Args({256, 1})
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The clear and glFinish alone: the floor under the figures above.
void ClearAndFinishOnly(benchmark::State& state) {
    setView();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
    }
}
BENCHMARK(ClearAndFinishOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
