// The move-table rebuild: per destination pixel a zoom and a rotation rippling
// with the distance from the centre, spread over frames by the caller's count.
#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/clock.h"
#include "textures/movelist_defs.h"

// The timeline asks again and again for the same few parameter sets, and most of
// the arithmetic depends on the list's size alone. So a size's geometry is worked
// out once (coordinates, and the distances from the centre with their ripple, one
// slot per distinct distance: the picture's symmetry makes them few), a parameter
// set needs one rotation per slot, and finished tables are kept for the next pass.
// The steps are those of the direct formula, in the same order, so every entry is
// the same to the bit.
namespace {
// A source coordinate in 1/128 pixel, kept where its 2 x 2 neighbourhood fits:
// nearest(v) clamped. Values outside the picture are settled first, so the
// rounding inside it can add its flags instead of branching on a fraction that
// is as likely above a half as below.
inline int16_t clampCoordinate(double v, uint32_t size) {
    const int32_t last = int32_t(size - 1) * 128;
    if (!(v > -1.0)) return 0;  // rounds below 0; NaN rounds to 0
    if (v >= double(last)) return int16_t(int32_t(size - 2) * 128);
    int32_t c = int32_t(v);  // towards zero
    const double fraction = v - double(c);
    c += int32_t(fraction > 0.5) | (int32_t(fraction == 0.5) & (c & 1));
    c -= int32_t(fraction < -0.5) | (int32_t(fraction == -0.5) & (c & 1));
    if (c < 0) c = 0;
    if (c >= last) c = int32_t(size - 2) * 128;
    return int16_t(c);
}

struct Geometry {
    uint32_t width = 0, height = 0;
    std::vector<double> xs, ys;        // per column and per row, -1 .. 1
    std::vector<uint32_t> slotOf;      // per entry: its slot
    std::vector<double> slotRadius;    // distance from the centre
    std::vector<double> slotRipple;    // sin(15 r)
};

struct FinishedTable {
    uint32_t width = 0, height = 0;
    uint32_t rotationBits = 0, scalingBits = 0;  // the floats' bits: equal bits, equal table
    bool mode = false;
    uint64_t lastUse = 0;
    std::vector<double> slotCos, slotSin, slotZoom;  // per slot: the turn and the zoom
    std::vector<MoveEntry> entries;  // the first `filled` are computed; empty: unused
    size_t filled = 0;
};

// A few sizes and parameter sets cover a production; more only cost a recomputation.
constexpr size_t GeometryCacheSize = 4;
constexpr size_t TableCacheSize = 8;

std::vector<Geometry> Geometries;  // at most GeometryCacheSize, oldest dropped first
FinishedTable Tables[TableCacheSize];
uint64_t UseCounter = 0;

Geometry buildGeometry(uint32_t w, uint32_t h) {
    Geometry g;
    g.width = w;
    g.height = h;
    const double halfW = double(w / 2), halfH = double(h / 2);
    const double rx = 1.0 / halfW, ry = 1.0 / halfH;
    g.xs.resize(w);
    g.ys.resize(h);
    for (uint32_t c = 0; c < w; ++c) g.xs[c] = double(c) * rx - 1.0;
    for (uint32_t r = 0; r < h; ++r) g.ys[r] = double(r) * ry - 1.0;
    const size_t total = size_t(w) * h;
    std::vector<std::pair<uint64_t, uint32_t>> order(total);
    for (size_t i = 0; i < total; ++i) {
        double x = g.xs[i % w], y = g.ys[i / w];
        order[i] = {std::bit_cast<uint64_t>(std::sqrt(x * x + y * y)), uint32_t(i)};
    }
    std::sort(order.begin(), order.end());
    g.slotOf.resize(total);
    for (size_t i = 0; i < total; ++i) {
        if (i == 0 || order[i].first != order[i - 1].first) {
            double r = std::bit_cast<double>(order[i].first);
            g.slotRadius.push_back(r);
            g.slotRipple.push_back(std::sin(15.0 * r));
        }
        g.slotOf[order[i].second] = uint32_t(g.slotRadius.size() - 1);
    }
    return g;
}

Geometry& geometryFor(uint32_t w, uint32_t h) {
    for (Geometry& g : Geometries)
        if (g.width == w && g.height == h) return g;
    if (Geometries.size() >= GeometryCacheSize) Geometries.erase(Geometries.begin());
    Geometries.push_back(buildGeometry(w, h));
    return Geometries.back();
}

// The turn and zoom of every slot for one parameter set; entries come later.
void startTable(const Geometry& g, float rotation, float scaling, bool mode, FinishedTable& t) {
    const double scale = scaling;
    const double k = rotation * std::numbers::pi * 0.09 * scale;
    const size_t slots = g.slotRadius.size();
    t.slotCos.resize(slots);
    t.slotSin.resize(slots);
    t.slotZoom.resize(slots);
    for (size_t j = 0; j < slots; ++j) {
        const double r = g.slotRadius[j];
        double s = k * g.slotRipple[j];
        double z = mode ? std::fabs(s) * (1.1 - r) + 1.1 : 0.94 - (std::fabs(s) + 0.1 * r);
        t.slotZoom[j] = scale * (z - 1.0) + 1.0;
        t.slotCos[j] = std::cos(s);
        t.slotSin[j] = std::sin(s);
    }
    t.entries.resize(size_t(g.width) * g.height);
    t.filled = 0;
}

// Computes the entries up to `end`: a pass computes no more than its count asks for.
void fillTable(const Geometry& g, FinishedTable& t, size_t end) {
    const uint32_t w = g.width, h = g.height;
    const double halfW = double(w / 2), halfH = double(h / 2);
    for (size_t i = t.filled; i < end; ++i) {
        const double x = g.xs[i % w], y = g.ys[i / w];
        const uint32_t j = g.slotOf[i];
        const double z = t.slotZoom[j], cs = t.slotCos[j], sn = t.slotSin[j];
        double u = z * (x * cs - y * sn);
        double v = z * (y * cs + x * sn);
        t.entries[i].row = clampCoordinate((v + 1.0) * halfH * 128.0, h);
        t.entries[i].column = clampCoordinate((u + 1.0) * halfW * 128.0, w);
    }
    t.filled = std::max(t.filled, end);
}

// The table of the list's latched parameters, computed at least up to `end`: kept
// from an earlier pass, or started afresh in the least recently used place.
const std::vector<MoveEntry>& finishedTable(const MoveList& list, size_t end) {
    const uint32_t rotationBits = std::bit_cast<uint32_t>(list.rebuildRotation);
    const uint32_t scalingBits = std::bit_cast<uint32_t>(list.rebuildScaling);
    FinishedTable* found = nullptr;
    FinishedTable* oldest = &Tables[0];
    for (FinishedTable& t : Tables) {
        if (!t.entries.empty() && t.width == list.width && t.height == list.height &&
            t.rotationBits == rotationBits && t.scalingBits == scalingBits && t.mode == list.rebuildMode) {
            found = &t;
            break;
        }
        if (t.lastUse < oldest->lastUse) oldest = &t;
    }
    const Geometry& g = geometryFor(list.width, list.height);
    if (!found) {
        found = oldest;
        found->width = list.width;
        found->height = list.height;
        found->rotationBits = rotationBits;
        found->scalingBits = scalingBits;
        found->mode = list.rebuildMode;
        startTable(g, list.rebuildRotation, list.rebuildScaling, list.rebuildMode, *found);
    }
    found->lastUse = ++UseCounter;
    if (found->filled < end) fillTable(g, *found, end);
    return found->entries;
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
    const int64_t n = std::min<int64_t>(count, total - list.rebuildPosition);
    const int64_t end = list.rebuildPosition + n;
    const std::vector<MoveEntry>& finished = finishedTable(list, size_t(end));
    std::copy(finished.begin() + list.rebuildPosition, finished.begin() + end,
              list.nextMoveTable.begin() + list.rebuildPosition);
    list.rebuildPosition = int32_t(end);
    if (end == total) {
        list.rebuildPosition = 0;
        std::swap(list.moveTable, list.nextMoveTable);
    }
}
