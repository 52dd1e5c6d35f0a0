// Placing a scene's objects for one frame: a chain 1,000 deep against 1,000 loose
// objects, each with animated position, rotation and scale. The chain must cost
// about what the loose objects cost: each object is placed once, after its parent.
#include <benchmark/benchmark.h>

#include <string>

#include "render/object_transform.h"

namespace {

Scene objects(int count, bool chained) {
    Scene scene;
    for (int i = 0; i < count; ++i) {
        Object o;
        o.asset.name = "N" + std::to_string(i);
        if (chained && i + 1 < count) o.asset.parentName = "N" + std::to_string(i + 1);
        trackInit(o.asset.positionTrack, 2);
        trackInit(o.asset.scaleTrack, 2);
        for (int k = 0; k < 2; ++k) {
            trackAddKey(o.asset.positionTrack, k * 100, 0.5f, float(k), 0.5f, 0.0f);
            trackAddKey(o.asset.scaleTrack, k * 100, 0.5f, 1.0f, 1.0f + 0.001f * float(k), 1.0f);
        }
        scene.objects.push_back(std::move(o));
    }
    scene.hierarchy = resolveHierarchy(scene.objects);
    return scene;
}

void placeAndDraw(benchmark::State& state, bool chained) {
    const Scene scene = objects(int(state.range(0)), chained);
    int32_t frame = 0;
    for (auto _ : state) {
        FrameView view;
        view.frame = frame;
        view.objects = placeObjects(scene, frame);
        Matrix4 sum;
        for (int32_t i = 0; i < int32_t(scene.objects.size()); ++i) {
            Matrix4 m;
            multiplyObjectTransform(m, scene, view, i, frame, true);
            sum.m[12] += m.m[12];
        }
        benchmark::DoNotOptimize(sum);
        frame = (frame + 1) % 100;
    }
}

void BM_LooseObjects(benchmark::State& state) { placeAndDraw(state, false); }
void BM_ChainedObjects(benchmark::State& state) { placeAndDraw(state, true); }

}  // namespace

BENCHMARK(BM_LooseObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChainedObjects)->Arg(1000)->Unit(benchmark::kMicrosecond);
