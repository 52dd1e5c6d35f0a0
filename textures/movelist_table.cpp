// The move-table rebuild: per destination pixel a zoom and a rotation rippling
// with the distance from the centre, spread over frames by the caller's count.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/clock.h"
#include "textures/movelist_defs.h"

namespace {
// A source coordinate in 1/128 pixel, kept where its 2 x 2 neighbourhood fits.
int16_t clampCoordinate(double v, uint32_t size) {
    int32_t c = nearest(v);
    if (c < 0) c = 0;
    if (c >= int32_t(size - 1) * 128) c = int32_t(size - 2) * 128;
    return int16_t(c);
}
}  // namespace

void rebuildMoveTable(MoveList& list, int32_t count, float rotation, float scaling, bool mode) {
    // A negative count would move the position backwards, out of the table.
    if (count <= 0) return;
    const int64_t total = int64_t(list.width) * list.height;
    if (total == 0 || int64_t(list.nextMoveTable.size()) != total) return;
    if (list.rebuildPosition == 0) {
        list.rebuildRotation = rotation;
        list.rebuildScaling = scaling;
        list.rebuildMode = mode;
    }
    int64_t n = std::min<int64_t>(count, total - list.rebuildPosition);
    const uint32_t w = list.width, h = list.height;
    const double halfW = double(w / 2), halfH = double(h / 2);
    const double rx = 1.0 / halfW, ry = 1.0 / halfH;
    const double scale = list.rebuildScaling;
    const double k = list.rebuildRotation * std::numbers::pi * 0.09 * scale;
    const int64_t end = list.rebuildPosition + n;
    for (int64_t i = list.rebuildPosition; i < end; ++i) {
        double x = double(i % w) * rx - 1.0;
        double y = double(i / w) * ry - 1.0;
        double r = std::sqrt(x * x + y * y);
        double s = k * std::sin(15.0 * r);
        double z = list.rebuildMode ? std::fabs(s) * (1.1 - r) + 1.1 : 0.94 - (std::fabs(s) + 0.1 * r);
        z = scale * (z - 1.0) + 1.0;
        double cs = std::cos(s), sn = std::sin(s);
        double u = z * (x * cs - y * sn);
        double v = z * (y * cs + x * sn);
        MoveEntry& e = list.nextMoveTable[size_t(i)];
        e.row = clampCoordinate((v + 1.0) * halfH * 128.0, h);
        e.column = clampCoordinate((u + 1.0) * halfW * 128.0, w);
    }
    list.rebuildPosition = int32_t(end);
    if (end == total) {
        list.rebuildPosition = 0;
        std::swap(list.moveTable, list.nextMoveTable);
    }
}
