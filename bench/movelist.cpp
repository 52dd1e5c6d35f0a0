// Move-list costs per frame: the 256 x 256 warp (both kernels), a full table
// rebuild (a parameter set seen before and a new one), and painting circles and strokes at amount 4.
#include <benchmark/benchmark.h>

#include "render/random.h"
#include "textures/movelist_defs.h"
#include "timeline/movelist_effects.h"
#include "timeline/movelist_internal.h"

namespace {
MoveList benchList() {
    MoveList m;
    m.name = "BENCH";
    createMoveList(m, 256, 256, 10, 20, 30);
    initialMoveTables(m);
    for (size_t i = 0; i < m.frontImage.size(); ++i) m.frontImage[i] = uint32_t(i * 2654435761u) | 0xff000000u;
    return m;
}

void WarpPicture256(benchmark::State& state) {
    MoveList m = benchList();
    for (auto _ : state) {
        warpPicture(m, m.nextMoveTable, 12345);
        benchmark::DoNotOptimize(m.frontImage.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(WarpPicture256);

void WarpKernelPortable256(benchmark::State& state) {
    MoveList m = benchList();
    for (auto _ : state) {
        warpPixelsPortable(m.frontImage.data(), m.backImage.data(), m.moveTable.data(), m.nextMoveTable.data(),
                           m.frontImage.size(), 256, 256, 12345);
        benchmark::DoNotOptimize(m.backImage.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(WarpKernelPortable256);

void RebuildMoveTableFull256(benchmark::State& state) {
    MoveList m = benchList();
    for (auto _ : state) {
        rebuildMoveTable(m, 256 * 256, 1.5f, 0.7f, true);
        benchmark::DoNotOptimize(m.moveTable.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(RebuildMoveTableFull256);

// A parameter set never seen before on every pass (an animated rotation): nothing
// kept can be reused.
void RebuildMoveTableNewParameters256(benchmark::State& state) {
    MoveList m = benchList();
    float rotation = 0.5f;
    for (auto _ : state) {
        rotation += 0.001f;
        rebuildMoveTable(m, 256 * 256, rotation, 0.3f, false);
        benchmark::DoNotOptimize(m.moveTable.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(RebuildMoveTableNewParameters256);

void PaintPicture(benchmark::State& state) {
    MoveList m = benchList();
    const int32_t style = int32_t(state.range(0));
    int32_t t = 0;
    resetRandomGenerators();
    for (auto _ : state) {
        paintPicture(m, t++, style, 4, 0.01f, nullptr);
        benchmark::DoNotOptimize(m.frontImage.data());
    }
}
BENCHMARK(PaintPicture)->Arg(0)->Arg(1)->ArgName("style");
}  // namespace
