// Size and construction of the fur snapshot ring.
#include "render/fur_history.h"

#include <algorithm>

#include "core/rounding.h"

int32_t furHistorySize(int32_t furLayers, float furLaxity) {
    // 12 layers at laxity 20 give 240 / 60 = 4 snapshots. 0 layers give 0, which is raised to 1.
    return std::clamp(nearest(double(furLayers) * furLaxity / 60.0), 1, MaxVertexFrames);
}

void rebuildFurHistory(Object& o) {
    // Releasing the old storage first means a smaller ring does not keep the larger one's memory.
    o.derived.furHistory.clear();
    o.derived.furHistory.shrink_to_fit();
    o.lastFrame.furHistoryIndex = 0;
    o.derived.furHistory.assign(size_t(furHistorySize(o.effects.fur.layers, o.effects.fur.laxity)), o.asset.vertices);
}
