// Terrain set-up (loading): createTerrain of noise terrains with a generated texture
// uploaded to GL (glFinish inside the timing) and a three-object model scattered over
// them, at 256 x 256 and 1024 x 1024, and its parts on their own.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include "bench_window.h"
#include "core/graphics.h"
#include "render/random.h"
#include "render/scene.h"
#include "render/terrain.h"
#include "scenes/terrain.h"
#include "textures/gen.h"
#include "textures/material.h"

namespace {

void window() {
    if (openBenchWindow("terrain set-up", 640, 480)) detectCapabilities();
}

// Serves as loadModel: it ignores the name it is given and appends three empty objects, so no
// model file is read.
void threeTrees(const std::string&, Scene& scene) {
    for (const char* name : {"OAK", "PINE", "FIR"}) {
        Object o;
        o.asset.name = name;
        scene.objects.push_back(o);
    }
}

TerrainParams params(int32_t side) {
    TerrainParams p;
    p.name = "HILLS";
    p.width = p.height = side;
    p.heightStrength = 20.0f;
    p.colour = {1.0f, 0.8f, 0.6f};
    p.noiseStrength = 0.3f;
    p.detailLevel = 2;
    p.opacity = 1.0f;
    p.sizeX = p.sizeY = 100.0f;
    p.sizeZ = 10.0f;
    p.placementShift = 3;
    p.model = "TREES.3DS";
    return p;
}

// Deletes the GL texture of each material that has a nonzero one before the lists are emptied, so
// repeated set-ups do not pile up textures.
void clearTerrains() {
    for (const Material& m : MaterialList) {
        const GLuint t = GLuint(m.texture);
        if (t) glDeleteTextures(1, &t);
    }
    MaterialList.clear();
    SceneList.clear();
    TerrainList.clear();
    TerrainOwnedScenes.clear();
}

void BM_CreateTerrain(benchmark::State& state) {
    window();
    const TerrainParams p = params(int32_t(state.range(0)));
    SceneServices services;
    services.loadModel = threeTrees;
    services.uploadTerrainTexture = uploadTerrainPicture;
    int placed = 0;
    for (auto _ : state) {
        // Clearing and reseeding are untimed; with the generators reset and genSeed fixed at
        // 12345, each iteration starts from the same state.
        state.PauseTiming();
        clearTerrains();
        resetRandomGenerators();
        TexGen.genSeed = 12345u;
        state.ResumeTiming();
        createTerrain(p, services, "PARAM");
        // glFinish inside the timing charges the texture upload to the figure.
        glFinish();
        state.PauseTiming();
        // Counting is untimed; placed keeps the last iteration's count of nonzero objectMap cells.
        placed = 0;
        for (uint8_t v : TerrainList[0].objectMap) placed += v != 0;
        state.ResumeTiming();
    }
    state.counters["instances_placed"] = placed;
    // Leaves no terrain or texture behind for the benchmarks that follow.
    clearTerrains();
}
BENCHMARK(BM_CreateTerrain)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// The parts: heights (noise generator), errors, placement, texture with upload.
void BM_HeightsFromNoise(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0));
    std::vector<uint8_t> heights;
    for (auto _ : state) {
        heightsFromNoise(heights, side, side, 20.0f);
        benchmark::DoNotOptimize(heights.data());
    }
    genRelease();
}
BENCHMARK(BM_HeightsFromNoise)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_TerrainTexture(benchmark::State& state) {
    window();
    const int32_t side = int32_t(state.range(0));
    std::vector<uint8_t> heights;
    for (auto _ : state) {
        state.PauseTiming();
        // Heights are regenerated untimed each round, so only terrainTexture and the upload it is
        // given are measured.
        heightsFromNoise(heights, side, side, 20.0f);
        state.ResumeTiming();
        GLuint t = GLuint(terrainTexture(side, side, 1.0f, 0.8f, 0.6f, 0.3f, 1.0f, uploadTerrainPicture));
        glFinish();
        state.PauseTiming();
        // The texture is deleted untimed so textures do not accumulate across iterations.
        glDeleteTextures(1, &t);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TerrainTexture)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_ErrorsAndPlacement(benchmark::State& state) {
    const int32_t side = int32_t(state.range(0));
    std::vector<uint8_t> heights;
    // Heights are made once before timing and the generator released straight after; only the
    // heights vector is used from here on.
    heightsFromNoise(heights, side, side, 20.0f);
    genRelease();
    std::vector<uint8_t> errors(heights.size()), objects(heights.size());
    for (auto _ : state) {
        computeTerrainErrors(heights, errors, side, side);
        // The third size argument is side / 64: 4 at 256 and 16 at 1024.
        placeTerrainObjects(errors, objects, side, side, side / 64, 3, 3);
        benchmark::DoNotOptimize(objects.data());
    }
}
BENCHMARK(BM_ErrorsAndPlacement)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
