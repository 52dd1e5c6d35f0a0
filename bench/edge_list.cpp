// Edge lists of a 20,000-face closed model (a torus of 100 x 100 quads whose seam
// vertices are split, as exporters leave them): the grouped search the set-up uses
// against the quadratic search it must match; and the per-frame soft-body rebuild.
#include <benchmark/benchmark.h>

#include <cmath>

#include "render/edge_list.h"
#include "render/flex_mesh.h"

namespace {

// A torus of `around` x `across` quads; the last column and row of vertices repeat
// the first at equal positions instead of sharing them.
Object torus(int around, int across) {
    Object o;
    o.asset.name = "TORUS";
    for (int j = 0; j <= across; ++j)
        for (int i = 0; i <= around; ++i) {
            float u = float(i % around) / float(around) * 6.2831853f;
            float v = float(j % across) / float(across) * 6.2831853f;
            float r = 3.0f + std::cos(v);
            o.asset.vertices.push_back({r * std::cos(u), r * std::sin(u), std::sin(v)});
        }
    auto at = [&](int i, int j) { return int32_t(j * (around + 1) + i); };
    for (int j = 0; j < across; ++j)
        for (int i = 0; i < around; ++i)
            o.asset.faces.insert(o.asset.faces.end(), {at(i, j), at(i + 1, j), at(i, j + 1), at(i, j + 1), at(i + 1, j),
                                           at(i + 1, j + 1)});
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    o.asset.texCoords.assign(o.asset.vertices.size() * 2, 0.0f);
    o.asset.vertexNormals.assign(o.asset.vertices.size(), Vec3{0, 0, 1});
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{0, 0, 1});
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    return o;
}

void EdgeListGrouped20000(benchmark::State& state) {
    const Object o = torus(100, 100);
    std::vector<EdgeEntry> edges;
    for (auto _ : state) {
        findEdges(o.asset.vertices.data(), o.asset.vertexCount, o.asset.faces.data(), o.asset.faceCount, edges);
        benchmark::DoNotOptimize(edges.data());
    }
    state.counters["faces"] = o.asset.faceCount;
    state.counters["entries"] = double(edges.size());
}
BENCHMARK(EdgeListGrouped20000)->Unit(benchmark::kMillisecond);

void EdgeListQuadratic20000(benchmark::State& state) {
    const Object o = torus(100, 100);
    std::vector<EdgeEntry> edges;
    for (auto _ : state) {
        findEdgesQuadratic(o.asset.vertices.data(), o.asset.vertexCount, o.asset.faces.data(), o.asset.faceCount, edges);
        benchmark::DoNotOptimize(edges.data());
    }
    state.counters["faces"] = o.asset.faceCount;
}
BENCHMARK(EdgeListQuadratic20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One frame of a soft body of 800 control faces at 7 points per curve.
void FlexRebuild800(benchmark::State& state) {
    Object o = torus(20, 20);
    buildEdgeList(o);
    prepareFlex(o, FlexSettings{1, 0.1f, 1, 1, 0.1f, 0.1f, 1, 7, {0, -1, 0}});
    for (auto _ : state) {
        computeControlNormals(o);
        rebuildFlexMesh(o);
        benchmark::DoNotOptimize(o.asset.vertices.data());
    }
    state.counters["faces"] = o.asset.faceCount;
}
BENCHMARK(FlexRebuild800)->Unit(benchmark::kMicrosecond);

}  // namespace
