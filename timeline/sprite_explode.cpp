// The grid explosion: cells pushed away from a point, then moved frame by frame
// under damping and gravity.
#include <cmath>

#include "core/clock.h"
#include "render/random.h"
#include "timeline/sprite_effects.h"

namespace {
// A random fraction of v with v's sign, in steps of 0.00001.
double randomFraction(double v) { return randomBelow(nearest(v * 100000.0)) * 0.00001; }

// i / n as a cell-grid fraction; a grid of one cell has no spread to divide.
double cellFraction(int32_t i, int32_t n) { return n > 0 ? double(i) / n : 0.0; }

void seedVelocities(Sprite& s, float strength, float x, float y, float rotation) {
    const int32_t cols = s.gridColumns, rows = s.gridRows;
    for (int32_t r = 0; r + 1 < rows; ++r)
        for (int32_t c = 0; c + 1 < cols; ++c) {
            const double ty = cellFraction(r, rows - 2) - y;
            const double tx = cellFraction(c, cols - 2) - x;
            const double d2 = tx * tx + ty * ty;
            double m, vx, vy;
            if (d2 != 0) {
                m = strength / d2;
                vx = (1.5 * tx - randomFraction(tx)) * m;
                vy = (1.5 * ty - randomFraction(ty)) * m;
            } else {
                m = strength * 10000.0;
                vx = (2 * runtimeRandomReal() - 1) * m;
                vy = (2 * runtimeRandomReal() - 1) * m;
            }
            const double va = (1.5 * rotation - randomFraction(rotation)) * m;
            s.gridVelocities[size_t(r) * cols + c] = {float(vx), float(vy), float(va)};
        }
    s.exploded = true;
}
}  // namespace

void explodeSprite(Sprite& sprite, int32_t steps, float strength, float x, float y, float rotation, float gravityX,
                   float gravityY, float rotationDamping, float xyDamping) {
    if (sprite.gridColumns <= 1 || sprite.gridRows <= 1) return;
    const size_t n = size_t(sprite.gridColumns) * size_t(sprite.gridRows);
    if (sprite.gridOffsets.size() < n || sprite.gridVelocities.size() < n) return;
    if (!sprite.exploded) seedVelocities(sprite, strength, x, y, rotation);
    for (int32_t step = 0; step < steps; ++step)
        for (size_t i = 0; i < n; ++i) {
            Vec3& o = sprite.gridOffsets[i];
            Vec3& v = sprite.gridVelocities[i];
            o.x += v.x;
            o.y += v.y;
            o.z += v.z;
            v.x = v.x * xyDamping + gravityX;
            v.y = v.y * xyDamping + gravityY;
            v.z = v.z * rotationDamping;
        }
}
