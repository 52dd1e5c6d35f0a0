// OBJDISTORT on a 5,000-vertex shadow-casting object, one style per run: every
// vertex from the rest frame with its trigonometry, the box and the face normals.
#include <benchmark/benchmark.h>

#include <cmath>

#include "render/distort.h"

namespace {

// A sphere of 50 rings x 100 segments (5,000 vertices, 9,800 faces).
Object sphere() {
    constexpr int Rings = 50, Segments = 100;
    Object o;
    o.asset.name = "BALL";
    for (int r = 0; r < Rings; ++r)
        for (int s = 0; s < Segments; ++s) {
            const float a = float(r + 0.5f) / Rings * 3.1415927f, b = float(s) / Segments * 6.2831853f;
            const Vec3 n{std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
            o.asset.vertices.push_back(n * 2.0f);
            o.asset.vertexNormals.push_back(n);
        }
    for (int r = 0; r + 1 < Rings; ++r)
        for (int s = 0; s < Segments; ++s) {
            const int32_t a = r * Segments + s, b = r * Segments + (s + 1) % Segments;
            o.asset.faces.insert(o.asset.faces.end(), {a, b, a + Segments, a + Segments, b, b + Segments});
        }
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{0, 0, 1});
    o.effects.castsShadow = true;
    o.lastFrame.visible = true;
    o.asset.pivot = {0.1f, -0.2f, 0.3f};
    return o;
}

// Style in range(0): 0 petals, 1 twist, 2 bend, -1 the rest shape back.
void Distort5000(benchmark::State& state) {
    Object o = sphere();
    const int32_t style = int32_t(state.range(0));
    int32_t t = 0;
    for (auto _ : state) {
        distortObject(o, style, ++t, 0.01f, 0.02f, 0.03f, 0.5f, 0.4f, 0.3f);
        benchmark::DoNotOptimize(o.asset.vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * o.asset.vertexCount);
}
BENCHMARK(Distort5000)->Arg(0)->Arg(1)->Arg(2)->Arg(-1)->Unit(benchmark::kMicrosecond);

}  // namespace
