// Terrain refinement and emission: pure arithmetic over the maps, no GL calls.
#include "render/terrain_refine.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_set>
#include <utility>

namespace {

// Indexed by terrainDetailConstant with the level clamped to 0..4; the value found scales the
// distance at which a node becomes a leaf, so a larger constant keeps refining farther from the
// eye.
constexpr std::array<float, 5> DetailConstants = {1.5f, 2.25f, 3.0f, 3.75f, 4.5f};
// Roughness weight of the distance test; one for every detail level.
constexpr double ErrorFactor = 1.0;
// A leaf appends nine vertices and at most eight faces; the arrays grow while
// fewer than this many entries are left.
constexpr int32_t GrowthMargin = 10;

// True for 2, 4, 8 and so on: n & (n - 1) clears the lowest set bit, which leaves zero only when a
// single bit is set.
bool powerOfTwoFrom2(int32_t n) { return n >= 2 && (n & (n - 1)) == 0; }

// Map cell to world, the heights read with wrapped coordinates.
struct TerrainFrame {
    const LodTerrain& t;
    // maskX and maskY are width - 1 and height - 1. With power-of-two sides, x & maskX wraps any
    // coordinate into the map, negative ones included, so a ring vertex or neighbour lookup past
    // an edge reads the opposite side.
    int32_t w, h, maskX, maskY;

    // Cell 0 maps to -sizeX / 2 and cell w to +sizeX / 2, which centres the terrain on the origin;
    // for example w = 256 and x = 192 give 0.25 * sizeX.
    float worldX(int32_t x) const { return float((double(x) / w - 0.5) * t.sizeX); }
    float worldY(int32_t y) const { return float((double(y) / h - 0.5) * t.sizeY); }
    size_t cell(int32_t x, int32_t y) const { return size_t(x & maskX) + size_t(y & maskY) * size_t(w); }
    // A height byte of 255 reaches sizeZ, and 0 stays on the z = 0 plane.
    float worldZ(int32_t x, int32_t y) const { return float(t.heights[cell(x, y)] / 255.0 * t.sizeZ); }
};

TerrainFrame frameOf(const LodTerrain& t) { return {t, t.width, t.height, t.width - 1, t.height - 1}; }

// gluProject's arithmetic: false when the point lands on the plane w = 0.
bool project(const Vec3& p, const TerrainView& v, double& wx, double& wy, double& wz) {
    const auto& m = v.modelview;
    const auto& pr = v.projection;
    double e[4], c[4];
    // Both matrices are column-major, element m[col * 4 + row], and the point is taken with w = 1:
    // e is the eye-space point and c the clip-space point.
    for (int r = 0; r < 4; ++r) e[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
    for (int r = 0; r < 4; ++r) c[r] = pr[r] * e[0] + pr[4 + r] * e[1] + pr[8 + r] * e[2] + pr[12 + r] * e[3];
    if (c[3] == 0.0) return false;
    // Perspective divide, then [-1, 1] mapped to [0, 1]; z keeps that depth range, while x and y
    // are scaled into the viewport rectangle.
    for (int r = 0; r < 3; ++r) c[r] = c[r] / c[3] * 0.5 + 0.5;
    wx = c[0] * v.viewport[2] + v.viewport[0];
    wy = c[1] * v.viewport[3] + v.viewport[1];
    wz = c[2];
    return true;
}

// All eight corners beyond one side of the view, as the object renderer tests boxes.
bool boxOutside(const std::array<Vec3, 8>& corners, const TerrainView& v) {
    // One counter per side: near (z < 0), left, right, bottom, top and far (z > 1).
    int outside[6] = {};
    for (const Vec3& c : corners) {
        double x = 0, y = 0, z = 0;
        // A corner that cannot be projected counts against all six sides, so a box whose eight
        // corners all fail counts as outside.
        if (!project(c, v, x, y, z)) {
            for (int& k : outside) ++k;
            continue;
        }
        x -= v.viewport[0];
        y -= v.viewport[1];
        outside[0] += z < 0.0;
        outside[1] += x < 0.0;
        outside[2] += x >= v.viewport[2];
        outside[3] += y < 0.0;
        outside[4] += y >= v.viewport[3];
        outside[5] += z > 1.0;
    }
    // The box is outside only when a single side holds all eight corners; corners spread over
    // different sides still count as visible.
    return std::any_of(std::begin(outside), std::end(outside), [](int k) { return k == 8; });
}

// Walks the quadtree top-down and writes one marker at each node's centre cell. A node of half
// size h is centred on an odd multiple of h, so no two nodes share a cell; the counts in out tally
// each marker written.
struct Refiner {
    TerrainFrame f;
    const TerrainView& view;
    TerrainRefinement& out;
    double detail;

    void node(int32_t x, int32_t y, int32_t hx, int32_t hy) {
        uint8_t& marker = out.markers[f.cell(x, y)];
        // Half size 1 is the finest node: its children would have no size.
        if (hx <= 1 || hy <= 1) {
            marker = TerrainLeaf;
            ++out.leaves;
            return;
        }
        // Roughness term: the cell's error divided by the node's full width, never below 1, so
        // only nodes whose error exceeds 2 * hx get a larger threshold than flat ones.
        const double d2 = std::max(1.0, f.t.errors[f.cell(x, y)] * ErrorFactor / (2.0 * hx));
        const double dx = double(view.eye.x) - f.worldX(x), dy = double(view.eye.y) - f.worldY(y),
                     dz = double(view.eye.z);
        // The eye's horizontal offset is measured from the node centre, but its height is measured
        // from z = 0, not from the terrain surface.
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The node becomes a leaf when the distance exceeds detail * 2 * hx * d2. Example: detail
        // 1.5, hx = 8 and d2 = 1 give a threshold of 24, so an eye at distance 30 makes the node a
        // leaf and one at 20 refines it.
        if (distance / (detail * 2.0 * hx * d2) > 1.0) {
            marker = TerrainLeaf;
            ++out.leaves;
            return;
        }
        // Only the middle sizes are worth a box test: the big nodes nearly always
        // straddle the view, the small ones cost more to test than to draw.
        if (hx < f.w / 8 && hy < f.h / 8 && hx > 2 && hy > 2) {
            const float x0 = f.worldX(x - hx), x1 = f.worldX(x + hx);
            const float y0 = f.worldY(y - hy), y1 = f.worldY(y + hy);
            const float top = f.t.sizeZ;
            // The box spans the node's full footprint from z = 0 up to sizeZ, the highest a height
            // byte can reach, so every surface point of the node lies inside it.
            const std::array<Vec3, 8> corners = {Vec3{x0, y0, 0}, Vec3{x0, y0, top}, Vec3{x1, y0, 0},
                                                 Vec3{x1, y0, top}, Vec3{x0, y1, 0}, Vec3{x0, y1, top},
                                                 Vec3{x1, y1, 0}, Vec3{x1, y1, top}};
            if (boxOutside(corners, view)) {
                // A culled node emits nothing; the leaves beside it find a marked neighbour and
                // keep their midpoint on that side.
                marker = TerrainCulled;
                ++out.culled;
                return;
            }
        }
        marker = TerrainRefined;
        ++out.refined;
        // Both half sizes are halved; the four calls run in the same order as the Emitter's walk.
        const int32_t qx = hx / 2, qy = hy / 2;
        node(x - qx, y - qy, qx, qy);
        node(x - qx, y + qy, qx, qy);
        node(x + qx, y + qy, qx, qy);
        node(x + qx, y - qy, qx, qy);
    }
};

// Keeps the arrays at least `capacity` entries long; new normals point up.
void fitArrays(Object& o, int32_t vertexCapacity, int32_t faceCapacity) {
    // Negative capacities count as 0. The arrays only ever grow, so when emitTerrain resets the
    // counts to 0 each frame, the storage from earlier frames is reused. texCoords hold two floats
    // per vertex and faces three indices per face.
    const size_t v = size_t(std::max(vertexCapacity, 0)), fc = size_t(std::max(faceCapacity, 0));
    if (o.asset.vertices.size() < v) o.asset.vertices.resize(v);
    if (o.asset.texCoords.size() < v * 2) o.asset.texCoords.resize(v * 2);
    if (o.asset.vertexNormals.size() < v) o.asset.vertexNormals.resize(v, Vec3{0.0f, 0.0f, 1.0f});
    if (o.asset.faces.size() < fc * 3) o.asset.faces.resize(fc * 3);
}

struct Emitter {
    TerrainFrame f;
    LodTerrain& t;
    Object& mesh;
    const std::vector<uint8_t>& markers;

    // Retraces the Refiner's walk from the root, descending only through refined markers, so it
    // reaches exactly this frame's refined nodes and leaves; culled and untouched cells emit
    // nothing.
    void node(int32_t x, int32_t y, int32_t hx, int32_t hy) {
        const uint8_t marker = markers[f.cell(x, y)];
        if (marker == TerrainRefined) {
            const uint8_t placed = t.objectMap[f.cell(x, y)];
            // An objectMap byte of 0 means no object, and k places object k - 1. Placement stops
            // at TerrainMaxInstances even while the walk continues.
            if (placed != 0 && t.instanceCount < TerrainMaxInstances) {
                TerrainInstance& i = t.instances[size_t(t.instanceCount++)];
                i.object = placed - 1;
                i.angle = 1.4f * t.heights[f.cell(x, y)];
                i.position = {f.worldX(x), f.worldY(y), f.worldZ(x, y)};
            }
            const int32_t qx = hx / 2, qy = hy / 2;
            node(x - qx, y - qy, qx, qy);
            node(x - qx, y + qy, qx, qy);
            node(x + qx, y + qy, qx, qy);
            node(x + qx, y - qy, qx, qy);
        } else if (marker == TerrainLeaf) {
            leaf(x, y, hx, hy);
        }
    }

    // Runs once per leaf, before its vertices are written: whenever fewer than GrowthMargin
    // entries remain, capacity rises by TerrainGrowth. Example: vertexCount 4090 with capacity
    // 4096 gives 4100 >= 4096, so capacity becomes 8192.
    void grow() {
        if (mesh.asset.vertexCount + GrowthMargin >= t.vertexCapacity)
            t.vertexCapacity = std::max(t.vertexCapacity, 0) + TerrainGrowth;
        if (mesh.asset.faceCount + GrowthMargin >= t.faceCapacity)
            t.faceCapacity = std::max(t.faceCapacity, 0) + TerrainGrowth;
        fitArrays(mesh, t.vertexCapacity, t.faceCapacity);
    }

    int32_t vertex(int32_t x, int32_t y) {
        // Vertices are never shared between leaves: each leaf writes its own nine, including
        // corners that coincide with a neighbour's.
        const int32_t i = mesh.asset.vertexCount++;
        mesh.asset.vertices[size_t(i)] = {f.worldX(x), f.worldY(y), f.worldZ(x, y)};
        // Texture coordinates are the unwrapped cell divided by the map size, so a vertex at x = w
        // gets 1.0; countTerrainTJunctions reads cells back from these.
        mesh.asset.texCoords[size_t(i) * 2] = float(double(x) / f.w);
        mesh.asset.texCoords[size_t(i) * 2 + 1] = float(double(y) / f.h);
        return i;
    }

    void face(int32_t a, int32_t b, int32_t c) {
        int32_t* p = &mesh.asset.faces[size_t(mesh.asset.faceCount++) * 3];
        p[0] = a;
        p[1] = b;
        p[2] = c;
    }

    // A fan of eight triangles round the centre; a side whose neighbour of the same
    // size was never reached skips its midpoint, so it meets the coarser neighbour's
    // single edge without a crack.
    void leaf(int32_t x, int32_t y, int32_t hx, int32_t hy) {
        grow();
        const int32_t c = vertex(x, y);
        const int32_t ring[8] = {vertex(x - hx, y - hy), vertex(x, y - hy), vertex(x + hx, y - hy),
                                 vertex(x + hx, y),      vertex(x + hx, y + hy), vertex(x, y + hy),
                                 vertex(x - hx, y + hy), vertex(x - hx, y)};
        const int32_t neighbours[4][2] = {{x, y - 2 * hy}, {x + 2 * hx, y}, {x, y + 2 * hy}, {x - 2 * hx, y}};
        for (int side = 0; side < 4; ++side) {
            // Side 0 runs along y - hy from corner (x - hx, y - hy) to (x + hx, y - hy), matching
            // neighbours[0] at (x, y - 2hy); the other sides follow in ring order.
            const int32_t first = ring[side * 2], middle = ring[side * 2 + 1], last = ring[(side * 2 + 2) % 8];
            // An untouched cell means no node of this size was ever centred there, because the
            // area lies inside a coarser node. A leaf, refined or culled neighbour gives two
            // triangles through the midpoint.
            if (markers[f.cell(neighbours[side][0], neighbours[side][1])] == TerrainUntouched) {
                face(c, first, last);
            } else {
                face(c, first, middle);
                face(c, middle, last);
            }
        }
    }
};

}  // namespace

bool terrainUsable(const LodTerrain& t) {
    if (!powerOfTwoFrom2(t.width) || !powerOfTwoFrom2(t.height)) return false;
    // The product is taken in size_t, so width x height cannot overflow int32.
    const size_t cells = size_t(t.width) * size_t(t.height);
    return t.heights.size() >= cells && t.errors.size() >= cells && t.objectMap.size() >= cells;
}

float terrainDetailConstant(int32_t level) {
    return DetailConstants[size_t(std::clamp<int32_t>(level, 0, int32_t(DetailConstants.size()) - 1))];
}

void refineTerrain(const LodTerrain& t, const TerrainView& view, TerrainRefinement& out) {
    out.leaves = out.refined = out.culled = 0;
    if (!terrainUsable(t)) {
        out.markers.clear();
        return;
    }
    // Every cell starts untouched; cells that are no node's centre stay that way, and leaf reads
    // this as having no neighbour of its size.
    out.markers.assign(size_t(t.width) * size_t(t.height), TerrainUntouched);
    Refiner r{frameOf(t), view, out, terrainDetailConstant(t.detailLevel)};
    r.node(t.width / 2, t.height / 2, t.width / 2, t.height / 2);
}

void emitTerrain(LodTerrain& t, Object& mesh, const TerrainRefinement& refinement) {
    mesh.asset.vertexCount = 0;
    mesh.asset.faceCount = 0;
    t.instanceCount = 0;
    // The arrays are fitted to the stored capacities even when the terrain or refinement is
    // unusable; that case then ends with an empty mesh, zero counts and no instances.
    fitArrays(mesh, t.vertexCapacity, t.faceCapacity);
    // The size check rejects markers from a map of a different size, whose cell indices would not
    // line up.
    if (!terrainUsable(t) || refinement.markers.size() != size_t(t.width) * size_t(t.height)) return;
    Emitter e{frameOf(t), t, mesh, refinement.markers};
    e.node(t.width / 2, t.height / 2, t.width / 2, t.height / 2);
    mesh.asset.texCoordCount = mesh.asset.vertexCount;
}

int32_t countTerrainTJunctions(const Object& mesh, int32_t width, int32_t height) {
    if (mesh.asset.faceCount <= 0 || mesh.asset.vertexCount <= 0 || mesh.asset.texCoords.size() < size_t(mesh.asset.vertexCount) * 2 ||
        mesh.asset.faces.size() < size_t(mesh.asset.faceCount) * 3)
        return 0;
    // Any face index outside the vertex range makes the whole mesh count 0 before any cell is
    // read.
    for (int32_t f = 0; f < mesh.asset.faceCount * 3; ++f)
        if (mesh.asset.faces[size_t(f)] < 0 || mesh.asset.faces[size_t(f)] >= mesh.asset.vertexCount) return 0;
    // Cells are exact in the coordinates: x / width with width a power of two.
    auto cellOf = [&](int32_t i) {
        // Rounding to the nearest integer recovers the cell from x / width.
        const int64_t x = std::llround(double(mesh.asset.texCoords[size_t(i) * 2]) * width);
        const int64_t y = std::llround(double(mesh.asset.texCoords[size_t(i) * 2 + 1]) * height);
        return std::pair<int64_t, int64_t>{x, y};
    };
    // Both coordinates are offset by 2^30, so negative values still pack into unsigned 32-bit
    // halves, with x in the high half and y in the low half.
    auto key = [](int64_t x, int64_t y) { return uint64_t(x + (1 << 30)) << 32 | uint64_t(y + (1 << 30)); };
    std::unordered_set<uint64_t> used;
    for (int32_t f = 0; f < mesh.asset.faceCount; ++f)
        for (int k = 0; k < 3; ++k) {
            const auto [x, y] = cellOf(mesh.asset.faces[size_t(f) * 3 + k]);
            used.insert(key(x, y));
        }
    // Each axis-aligned triangle side once (the fan's spokes are diagonal and lie
    // inside their own leaf); the cells strictly between its ends that hold a vertex.
    std::set<std::pair<uint64_t, uint64_t>> sides;
    int32_t count = 0;
    for (int32_t f = 0; f < mesh.asset.faceCount; ++f)
        for (int k = 0; k < 3; ++k) {
            auto a = cellOf(mesh.asset.faces[size_t(f) * 3 + k]);
            auto b = cellOf(mesh.asset.faces[size_t(f) * 3 + (k + 1) % 3]);
            if (a.first != b.first && a.second != b.second) continue;
            // Ordering the two ends gives a side shared by two triangles the same key, so the
            // sides set counts it only once.
            if (b < a) std::swap(a, b);
            if (!sides.insert({key(a.first, a.second), key(b.first, b.second)}).second) continue;
            const bool alongX = a.second == b.second;
            const int64_t from = alongX ? a.first : a.second, to = alongX ? b.first : b.second;
            // Example: a side from cell (0, 0) to (4, 0) checks (1, 0), (2, 0) and (3, 0); a finer
            // leaf's vertex at (2, 0) adds 1.
            for (int64_t s = from + 1; s < to; ++s) {
                const uint64_t cell = alongX ? key(s, a.second) : key(a.first, s);
                if (used.count(cell)) ++count;
            }
        }
    return count;
}

std::array<double, 16> terrainLookAt(const Vec3& eye, const Vec3& target) {
    Vec3 dir = target - eye;
    vec3Normalize(dir);
    // When dir is parallel to the z axis this cross product is zero and stays zero after
    // vec3Normalize, so every row built from it is zero too.
    Vec3 side = vec3Cross(dir, Vec3{0.0f, 0.0f, -1.0f});
    vec3Normalize(side);
    Vec3 up = vec3Cross(dir, side);
    vec3Normalize(up);
    // gluLookAt: rows s, u, -f, then the eye moved to the origin.
    Vec3 s = vec3Cross(dir, up);
    vec3Normalize(s);
    const Vec3 u = vec3Cross(s, dir);
    std::array<double, 16> m{};
    // Column-major layout: m[0], m[4] and m[8] form the first row.
    m[0] = s.x, m[4] = s.y, m[8] = s.z;
    m[1] = u.x, m[5] = u.y, m[9] = u.z;
    m[2] = -dir.x, m[6] = -dir.y, m[10] = -dir.z;
    m[15] = 1.0;
    // The translation column is minus the rotated eye, so the eye maps to the origin.
    for (int r = 0; r < 3; ++r) m[12 + r] = -(m[r] * eye.x + m[4 + r] * eye.y + m[8 + r] * eye.z);
    return m;
}

std::array<double, 16> terrainPerspective(double fovy, double aspect, double zNear, double zFar) {
    // fovy is in degrees, so fovy * pi / 360 is half the angle in radians and f is its cotangent.
    // Example: fovy 90 gives tan(pi / 4) = 1, so f = 1.
    const double f = 1.0 / std::tan(fovy * 3.14159265358979323846 / 360.0);
    std::array<double, 16> m{};
    m[0] = f / aspect;
    m[5] = f;
    m[10] = (zFar + zNear) / (zNear - zFar);
    // This element puts -z of the eye-space point into clip w, the value project divides by.
    m[11] = -1.0;
    m[14] = 2.0 * zFar * zNear / (zNear - zFar);
    return m;
}
