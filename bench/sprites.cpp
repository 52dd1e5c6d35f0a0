// Grid warps of EXTENDED on a 64 x 64 grid, one benchmark per style.
#include <benchmark/benchmark.h>

#include "textures/sprite_defs.h"
#include "timeline/sprite_effects.h"

namespace {
void WarpSpriteGrid64(benchmark::State& state) {
    const int32_t style = int32_t(state.range(0));
    SpriteList.clear();
    Sprite& s = addSprite("BENCH", 1, 1, 64, 64);
    GridWarpView view;
    view.alpha = 1.0f;
    view.windowWidth = 640;
    view.windowHeight = 480;
    view.grabWidth = 1024;
    view.grabHeight = 512;
    int32_t t = 0;
    for (auto _ : state) {
        warpSpriteGridWith(s, t++, style, 0.3f, 0.2f, 1, 1, 1, 1, 0.01f, view);
        // Style 2 compounds; keep the coordinates from collapsing to zero.
        if (style == 2 && t % 64 == 0) warpSpriteGridWith(s, t, 1, 0, 0, 0, 0, 0, 0, 0, view);
        benchmark::DoNotOptimize(s.gridTexCoords.data());
    }
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(WarpSpriteGrid64)->DenseRange(0, 5)->ArgName("style");
}  // namespace
