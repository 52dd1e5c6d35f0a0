// The costs of COPY grids, soft bodies and terrains, and holding them to the limits.
#include "render/frame_budget.h"

#include <algorithm>

#include "core/rounding.h"
#include "render/flex_mesh.h"
#include "render/scene_limits.h"

// `count == count` is false only for NaN, so NaN becomes 0; every other value is clamped, so 40
// becomes 16 and -3 stays -3.
float copyAxisCount(float count) {
    return count == count ? std::clamp(count, -float(MaxCopyCount), float(MaxCopyCount)) : 0.0f;
}

int64_t copyAxisCopies(float count) { return std::max<int64_t>(0, 2 * int64_t(nearest(copyAxisCount(count))) + 1); }

// A product, so an axis with no copies makes the whole grid 0. At most 33 x 33 x 33 copies, which
// int64 holds easily.
int64_t copyGridCopies(const std::array<float, 3>& counts) {
    return copyAxisCopies(counts[0]) * copyAxisCopies(counts[1]) * copyAxisCopies(counts[2]);
}

// An object drawn once, or not at all, is charged nothing here. Counts {1, 0, 0} with 100 faces
// give 3 copies and 300 polygons. Negative faces count as 0.
int64_t copyGridPolygons(const std::array<float, 3>& counts, int64_t faces) {
    const int64_t copies = copyGridCopies(counts);
    return copies > 1 ? copies * std::max<int64_t>(faces, 0) : 0;
}

// A negative `available` is treated as 0. Example: counts {2, 1, 0}, 100 faces, 1000 available.
// That is 5 x 3 x 1 = 15 copies and 1500 polygons, so axis 0 drops to count 1. Now 3 x 3 x 1 = 900
// fits, and {1, 1, 0} is returned.
std::array<float, 3> holdCopyGrid(const std::array<float, 3>& counts, int64_t faces, int64_t available) {
    std::array<float, 3> held = counts;
    // At most 33 steps per axis: each shortens an axis by two copies.
    while (copyGridPolygons(held, faces) > std::max<int64_t>(available, 0)) {
        // Only a strictly greater axis replaces the current one, so ties go to the lowest index.
        size_t longest = 0;
        for (size_t a = 1; a < 3; ++a)
            if (copyAxisCopies(held[a]) > copyAxisCopies(held[longest])) longest = a;
        const int64_t copies = copyAxisCopies(held[longest]);
        // Stops once even the longest axis is down to a single copy.
        if (copies <= 1) break;
        // Maps `copies` back to the count giving two fewer copies: 5 copies gives (4 / 2) - 1 = 1,
        // which is 3 copies. A shortened axis loses any fraction it had (2.4 becomes 1.0).
        held[longest] = float((copies - 1) / 2 - 1);
    }
    return held;
}

int64_t sceneCopyPolygons(const Scene& scene) {
    int64_t polygons = 0;
    // Objects drawn once add 0, so every object can be summed without a check.
    for (const Object& o : scene.objects) polygons += copyGridPolygons(o.effects.copies.count, o.asset.faceCount);
    return polygons;
}

std::string holdObjectCopyGrid(Object& o, int64_t otherGrids) {
    const std::array<float, 3> asked = o.effects.copies.count;
    // When `otherGrids` is past the limit, `available` is negative and the grid is cut down to at
    // most one copy.
    o.effects.copies.count = holdCopyGrid(asked, o.asset.faceCount, MaxSceneCopyPolygons - otherGrids);
    // The exact float compare works because a grid that fits comes back unchanged. The message
    // uses `asked`, since the object already holds the held counts.
    return o.effects.copies.count == asked ? "" : copyGridHeldText(o.asset.name, o.asset.faceCount, asked, o.effects.copies.count, otherGrids);
}

namespace {
// Shows copies per axis, not counts: counts {1, 0, 2} read "3 x 1 x 5".
std::string gridText(const std::array<float, 3>& c) {
    return std::to_string(copyAxisCopies(c[0])) + " x " + std::to_string(copyAxisCopies(c[1])) + " x " +
           std::to_string(copyAxisCopies(c[2]));
}
}  // namespace

std::string copyGridHeldText(const std::string& object, int64_t faces, const std::array<float, 3>& asked,
                             const std::array<float, 3>& held, int64_t otherGrids) {
    // The polygon figure is the asked grid's, so the message reports what was requested before the
    // hold.
    return "object \"" + object + "\": a COPY grid of " + gridText(asked) + " copies of " + std::to_string(faces) +
           " faces makes " + std::to_string(copyGridPolygons(asked, faces)) +
           " polygons; the grids of a scene may make " + std::to_string(MaxSceneCopyPolygons) +
           " in all and the others make " + std::to_string(otherGrids) + "; held to " + gridText(held) + " copies";
}

std::string softBodyHeldText(const std::string& object, int64_t faces, int32_t asked, int32_t held,
                             int64_t otherSoftBodies) {
    // A `held` of 0 is what holdSubdivisions returns when nothing fits, so the sentence then says
    // FLEX is off instead of naming a count.
    return "object \"" + object + "\": a soft body of " + std::to_string(faces) + " faces at " +
           std::to_string(asked) + " subdivisions has " + std::to_string(softBodyVertices(faces, asked)) +
           " rounded vertices; the soft bodies of a scene may have " + std::to_string(MaxSceneSoftBodyVertices) +
           " in all and the others have " + std::to_string(otherSoftBodies) +
           (held > 0 ? "; held to " + std::to_string(held) + " subdivisions" : "; FLEX is turned off for it");
}

std::string particlesHeldText(const std::string& system, int32_t asked, int32_t held) {
    return "system \"" + system + "\": " + std::to_string(asked) + " particles would take the scene past " +
           std::to_string(MaxSceneParticles) + ", the most its particle systems may have in all; held to " +
           std::to_string(held);
}

std::string systemsRefusedText(int32_t refused) {
    // One refusal reads "1 particle system is"; any other count reads "... particle systems are".
    return std::to_string(refused) + " particle system" + (refused == 1 ? " is" : "s are") +
           " not made: a scene has at most " + std::to_string(MaxSceneParticleSystems);
}

std::string terrainHeldText(int32_t width, int32_t height, int32_t heldWidth, int32_t heldHeight) {
    // The cell count is multiplied in 64 bits, so sides up to int32's range cannot overflow it.
    return "a terrain of " + std::to_string(width) + " x " + std::to_string(height) + " has " +
           std::to_string(int64_t(width) * height) + " cells, past the " + std::to_string(MaxTerrainCells) +
           " a terrain may have; held to " + std::to_string(heldWidth) + " x " + std::to_string(heldHeight);
}

int64_t softBodyVertices(int64_t faces, int32_t subdivisions) {
    // `(faces * 3 + 1) / 2` rounds the edge count up: 3 faces give 5 edges and 4 faces give 6.
    // Negative faces count as 0.
    return (std::max<int64_t>(faces, 0) * 3 + 1) / 2 * flexCurvePoints(subdivisions);
}

int32_t holdSubdivisions(int64_t faces, int32_t subdivisions, int64_t available) {
    if (softBodyVertices(faces, subdivisions) <= available) return subdivisions;
    // Candidates start two below the curve points the asked subdivisions give and step down by
    // two. Each is tried as a subdivision count, and the first that fits is returned.
    for (int32_t n = flexCurvePoints(subdivisions) - 2; n >= MinFlexSubdivisions; n -= 2)
        if (softBodyVertices(faces, n) <= available) return n;
    return 0;
}

void holdTerrainSides(int32_t& width, int32_t& height) {
    // Integer halving with the width first on ties. 4096 x 4096 goes to 2048 x 4096, then 2048 x
    // 2048, then 1024 x 2048, then 1024 x 1024. A side that is not a power of two truncates: 1500
    // x 1000 becomes 750 x 1000. The loop stops at 1 x 1 even if that does not fit.
    while (int64_t(width) * height > MaxTerrainCells && (width > 1 || height > 1)) {
        if (width >= height) width /= 2;
        else height /= 2;
    }
}
