// One soft body of 200 control faces (a closed sphere, five points per curve)
// resting on a box: the scene pass's twenty steps of one frame, and the rebuild
// of the drawn mesh from the moved points. Pure arithmetic, no GL.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "render/edge_list.h"
#include "render/flex_mesh.h"
#include "render/flex_step.h"
#include "render/random.h"

namespace {

// A sphere of radius 1 at `centre`: two poles and `rings` - 1 rings of `segments`
// shared vertices, 2 x segments x (rings - 1) faces wound outwards.
Object closedSphere(int rings, int segments, Vec3 centre) {
    Object o;
    o.asset.name = "BLOB";
    auto point = [&](float th, float ph) {
        return Vec3{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
    };
    o.asset.vertices.push_back(Vec3{0, 0, 1});
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
            o.asset.vertices.push_back(point(3.1415927f * float(r) / float(rings), 6.2831853f * float(s) / float(segments)));
    o.asset.vertices.push_back(Vec3{0, 0, -1});
    const int32_t bottom = int32_t(o.asset.vertices.size()) - 1;
    auto at = [&](int r, int s) { return int32_t(1 + (r - 1) * segments + (s % segments)); };
    for (int s = 0; s < segments; ++s) o.asset.faces.insert(o.asset.faces.end(), {0, at(1, s), at(1, s + 1)});
    for (int r = 1; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s)
            o.asset.faces.insert(o.asset.faces.end(),
                           {at(r, s), at(r + 1, s), at(r + 1, s + 1), at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    for (int s = 0; s < segments; ++s) o.asset.faces.insert(o.asset.faces.end(), {bottom, at(rings - 1, s + 1), at(rings - 1, s)});
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    for (Vec3& v : o.asset.vertices) {
        o.asset.vertexNormals.push_back(v);
        o.asset.texCoords.insert(o.asset.texCoords.end(), {v.x, v.y});
        v = v + centre;
    }
    // Outwards: each face's normal away from the centre.
    for (size_t f = 0; f < o.asset.faces.size(); f += 3) {
        const Vec3 &a = o.asset.vertices[size_t(o.asset.faces[f])], &b = o.asset.vertices[size_t(o.asset.faces[f + 1])],
                   &c = o.asset.vertices[size_t(o.asset.faces[f + 2])];
        if (vec3Dot(vec3Cross(b - a, c - a), a + b + c - centre * 3.0f) < 0) std::swap(o.asset.faces[f + 1], o.asset.faces[f + 2]);
    }
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{});
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    o.effects.flex.on = true;
    if (buildEdgeList(o) != EdgeListStatus::Built ||
        prepareFlex(o, FlexSettings{60, 0.5f, 1.5f, 1, 0.1f, 0.1f, 0.8f, 5, {0, 0, -10}}) != FlexStatus::Ready) {
        std::fprintf(stderr, "the benchmark's sphere is not a soft body\n");
        std::exit(1);
    }
    return o;
}

Object floorBox() {
    Object o;
    o.asset.name = "FLOOR";
    o.asset.vertices = {{-5, -5, -1}, {5, 5, 0}, {-5, 5, -1}};
    o.asset.vertexCount = 3;
    o.asset.faces = {0, 1, 2};
    o.asset.faceCount = 1;
    o.asset.boundingCorners = boxCorners({-5, -5, -1}, {5, 5, 0});
    o.asset.hasBounds = true;
    return o;
}

// The body starts just above the box and keeps falling onto it and bouncing.
void TwentyStepsOnABox(benchmark::State& state) {
    resetRandomGenerators();
    Scene scene;
    scene.objects = {closedSphere(11, 10, {0, 0, 1.15f}), floorBox()};
    if (scene.objects[0].derived.flexBody.controlFaceCount != 200) std::exit(1);
    int64_t attempts = 0, steps = 0;
    for (auto _ : state) {
        for (int it = 0; it < 20; ++it) {
            flexStep(scene, 0, 1, 0.005f, FlexRungeKutta);
            attempts += scene.objects[0].derived.flexBody.stepAttempts;
            ++steps;
        }
        benchmark::DoNotOptimize(scene.objects[0].derived.flexBody.live.points.data());
    }
    state.counters["attempts/step"] = steps ? double(attempts) / double(steps) : 0.0;
}
BENCHMARK(TwentyStepsOnABox)->Unit(benchmark::kMillisecond);

// The rounded mesh of that body rebuilt once, as the object renderer does every frame.
void RebuildTheDrawnMesh(benchmark::State& state) {
    Object o = closedSphere(11, 10, {0, 0, 1.15f});
    for (auto _ : state) {
        computeControlNormals(o);
        rebuildFlexMesh(o);
        computeFlexNormals(o);
        benchmark::DoNotOptimize(o.asset.vertices.data());
    }
    state.counters["faces"] = double(o.asset.faceCount);
}
BENCHMARK(RebuildTheDrawnMesh)->Unit(benchmark::kMillisecond);

}  // namespace
