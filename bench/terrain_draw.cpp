// The terrain around a low camera at 640 x 480: refinement and emission alone,
// then drawing the mesh, then the mesh with its instances (glFinish inside the
// timing), for maps of 256 and 1024 cells a side over the same ground.
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <vector>

#include "bench/bench_window.h"
#include "render/scene_effects.h"
#include "render/stats.h"
#include "render/terrain_refine.h"

namespace {

constexpr int W = 640, H = 480;
const Vec3 Eye{0, -24, 2.5f};
const Vec3 Target{0, 0, 0};

// Hills with ripples, the same ground whatever the map size.
uint8_t groundHeight(double u, double v) {
    const double h = 120 + 70 * std::sin(u * 9.1) * std::cos(v * 7.3) + 35 * std::sin((u + 2 * v) * 41.0) +
                     12 * std::sin(u * 173.0) * std::sin(v * 151.0);
    return uint8_t(std::lround(std::fmax(0.0, std::fmin(255.0, h))));
}

// Largest edge deviation of each node, wrapped, as the set-up measures it.
void measureRoughness(LodTerrain& t) {
    const int32_t w = t.width, h = t.height;
    auto Hc = [&](int32_t x, int32_t y) { return int(t.heights[size_t(x & (w - 1)) + size_t(y & (h - 1)) * size_t(w)]); };
    auto edge = [](int a, int b, int m) { return std::abs((a + b) / 2 - m); };
    std::function<void(int32_t, int32_t, int32_t, int32_t)> node = [&](int32_t x, int32_t y, int32_t hx, int32_t hy) {
        int e = edge(Hc(x - hx, y - hy), Hc(x + hx, y - hy), Hc(x, y - hy));
        e = std::max(e, edge(Hc(x + hx, y - hy), Hc(x + hx, y + hy), Hc(x + hx, y)));
        e = std::max(e, edge(Hc(x - hx, y + hy), Hc(x + hx, y + hy), Hc(x, y + hy)));
        e = std::max(e, edge(Hc(x - hx, y - hy), Hc(x - hx, y + hy), Hc(x - hx, y)));
        t.errors[size_t(x) + size_t(y) * size_t(w)] = uint8_t(e);
        if (hx <= 1 || hy <= 1) return;
        for (auto [dx, dy] : {std::pair{-1, -1}, {-1, 1}, {1, 1}, {1, -1}})
            node(x + dx * hx / 2, y + dy * hy / 2, hx / 2, hy / 2);
    };
    node(w / 2, h / 2, w / 2, h / 2);
}

// A tree-like model of 200 faces: a 10 x 10 grid folded into a cone.
Object modelObject() {
    Object o;
    o.name = "TREE";
    for (int j = 0; j <= 10; ++j)
        for (int i = 0; i <= 10; ++i) {
            const double a = i / 10.0 * 2 * 3.14159265, r = 0.4 * (1 - j / 10.0);
            o.vertices.push_back({float(r * std::cos(a)), float(r * std::sin(a)), float(j * 0.12)});
            o.vertexNormals.push_back({float(std::cos(a)), float(std::sin(a)), 0.3f});
            o.texCoords.insert(o.texCoords.end(), {float(i / 10.0), float(j / 10.0)});
        }
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            const int32_t a = j * 11 + i, b = a + 1, c = a + 12, d = a + 11;
            o.faces.insert(o.faces.end(), {a, b, c, a, c, d});
        }
    o.vertexCount = int32_t(o.vertices.size());
    o.faceCount = int32_t(o.faces.size() / 3);
    o.texCoordCount = o.vertexCount;
    o.boundingCorners = boxCorners({-0.4f, -0.4f, 0}, {0.4f, 0.4f, 1.2f});
    o.hasBounds = true;
    o.frustumTest = true;
    return o;
}

// Builds terrain 0 and its scene: `side` cells over 60 x 60 x 6 units, models on
// one node in ten of half size 4 and more (about 100 in view) when `instances` is set.
void buildTerrain(int32_t side, bool instances, GLuint texture) {
    SceneList.clear();
    TerrainList.clear();
    LodTerrain t;
    t.name = "GROUND";
    t.width = t.height = side;
    t.sizeX = t.sizeY = 60;
    t.sizeZ = 6;
    t.detailLevel = 2;
    const size_t cells = size_t(side) * size_t(side);
    t.heights.resize(cells);
    t.errors.assign(cells, 0);
    t.objectMap.assign(cells, 0);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            t.heights[size_t(x) + size_t(y) * size_t(side)] = groundHeight(double(x) / side, double(y) / side);
    measureRoughness(t);
    const int32_t minHalf = std::max(4, side / 64);
    if (instances)
        for (int32_t y = minHalf; y < side; y += 2 * minHalf)
            for (int32_t x = minHalf; x < side; x += 2 * minHalf)
                if ((x / minHalf + 3 * (y / minHalf)) % 10 == 0) t.objectMap[size_t(x) + size_t(y) * size_t(side)] = 1;
    Scene s;
    s.name = "GROUND";
    s.objects.push_back(modelObject());
    Object ground;
    ground.name = "GROUND";
    ground.texture = texture;
    s.objects.push_back(ground);
    t.sceneIndex = 0;
    t.objectIndex = 1;
    SceneList.push_back(std::move(s));
    TerrainList.push_back(std::move(t));
}

GLuint groundTexture() {
    std::vector<uint8_t> px(64 * 64 * 4);
    for (size_t i = 0; i < 64 * 64; ++i) {
        px[i * 4] = uint8_t(60 + i % 37);
        px[i * 4 + 1] = uint8_t(120 + i % 53);
        px[i * 4 + 2] = 40;
        px[i * 4 + 3] = 255;
    }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return t;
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
    const Object& ground = SceneList[0].objects[1];
    state.counters["leaves"] = r.leaves;
    state.counters["faces"] = ground.faceCount;
    state.counters["instances"] = t.instanceCount;
    state.counters["tJunctions"] = countTerrainTJunctions(ground, t.width, t.height);
}

void RefineAndEmit(benchmark::State& state) {
    buildTerrain(int32_t(state.range(0)), true, 0);
    const TerrainView view = benchView();
    TerrainRefinement r;
    for (auto _ : state) {
        refineTerrain(TerrainList[0], view, r);
        emitTerrain(TerrainList[0], SceneList[0].objects[1], r);
        benchmark::DoNotOptimize(SceneList[0].objects[1].faceCount);
    }
    reportMesh(state, r);
}
BENCHMARK(RefineAndEmit)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// The whole drawTerrain call: refinement, emission, the mesh and (with the second
// argument set) its instances.
void DrawTerrain(benchmark::State& state) {
    setView();
    const GLuint texture = groundTexture();
    buildTerrain(int32_t(state.range(0)), state.range(1) != 0, texture);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawTerrain(0, 0, Eye);
        glFinish();
    }
    TerrainRefinement r;
    refineTerrain(TerrainList[0], benchView(), r);
    reportMesh(state, r);
    glDeleteTextures(1, &texture);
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
