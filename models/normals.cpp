// Face normals, area-weighted vertex normals and the merge of shared positions.
#include "models/normals.h"

#include <bit>
#include <limits>
#include <vector>

namespace {

const Vec3 Diagonal{DiagonalNormal, DiagonalNormal, DiagonalNormal};

bool isZero(const Vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

void finishNormal(Vec3& n) {
    if (isZero(n))
        n = Diagonal;
    else
        vec3Normalize(n);
}

// Bits of a coordinate for hashing: -0 and +0 compare equal, so they hash alike.
uint32_t coordinateBits(float v) { return v == 0.0f ? 0u : std::bit_cast<uint32_t>(v); }

bool hasNaN(const Vec3& v) { return v.x != v.x || v.y != v.y || v.z != v.z; }

uint64_t positionHash(const Vec3& v) {
    uint64_t h = coordinateBits(v.x);
    h = h * 0x9E3779B97F4A7C15ull ^ coordinateBits(v.y);
    h = h * 0x9E3779B97F4A7C15ull ^ coordinateBits(v.z);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ h >> 32;
}

// For each vertex, the next vertex at the same position (ascending), or -1. Vertices
// with a NaN coordinate equal nothing and stay alone.
std::vector<int32_t> samePositionChains(std::span<const Vec3> v) {
    const int32_t n = int32_t(v.size());
    std::vector<int32_t> next(size_t(n), -1);
    size_t capacity = 16;
    while (capacity < size_t(n) * 2) capacity *= 2;
    // Open addressing; each slot holds the last vertex (so far) of one position.
    std::vector<int32_t> slots(capacity, -1);
    const size_t mask = capacity - 1;
    for (int32_t i = 0; i < n; ++i) {
        if (hasNaN(v[size_t(i)])) continue;
        size_t s = size_t(positionHash(v[size_t(i)])) & mask;
        while (slots[s] >= 0 && !vec3Equal(v[size_t(slots[s])], v[size_t(i)])) s = (s + 1) & mask;
        if (slots[s] >= 0) next[size_t(slots[s])] = i;
        slots[s] = i;
    }
    return next;
}

}  // namespace

void faceNormalPass(std::span<const Vec3> vertices, std::span<const int32_t> faces, std::span<Vec3> faceNormals,
                    std::span<Vec3> vertexNormals) {
    for (Vec3& n : vertexNormals) n = {0.0f, 0.0f, 0.0f};
    for (size_t f = 0; f < faceNormals.size(); ++f) {
        const int32_t a = faces[3 * f], b = faces[3 * f + 1], c = faces[3 * f + 2];
        Vec3 n = vec3Cross(vertices[size_t(b)] - vertices[size_t(a)], vertices[size_t(c)] - vertices[size_t(a)]);
        if (isZero(n)) n = Diagonal;
        vertexNormals[size_t(a)] = vertexNormals[size_t(a)] + n;
        vertexNormals[size_t(b)] = vertexNormals[size_t(b)] + n;
        vertexNormals[size_t(c)] = vertexNormals[size_t(c)] + n;
        vec3Normalize(n);
        faceNormals[f] = n;
    }
}

void sharedPositionNormals(std::span<const Vec3> vertices, std::span<Vec3> normals) {
    const std::vector<int32_t> next = samePositionChains(vertices);
    for (size_t i = 0; i < normals.size(); ++i) {
        bool first = true;
        for (int32_t j = next[i]; j >= 0; j = next[size_t(j)]) {
            normals[i] = normals[i] + normals[size_t(j)];
            if (first) normals[size_t(j)] = normals[i];
            first = false;
        }
        finishNormal(normals[i]);
    }
}

void sharedPositionNormalsReference(std::span<const Vec3> vertices, std::span<Vec3> normals) {
    const size_t n = normals.size();
    if (n == 0) return;
    for (size_t i = 0; i + 1 < n; ++i) {
        bool first = true;
        for (size_t j = i + 1; j < n; ++j) {
            if (!vec3Equal(vertices[j], vertices[i])) continue;
            normals[i] = normals[i] + normals[j];
            if (first) normals[j] = normals[i];
            first = false;
        }
        finishNormal(normals[i]);
    }
    finishNormal(normals[n - 1]);
}

void computeObjectNormals(Object& o) {
    faceNormalPass(o.asset.vertices, o.asset.faces, o.asset.faceNormals, o.asset.vertexNormals);
    sharedPositionNormals(o.asset.vertices, o.asset.vertexNormals);
}

void computeObjectBounds(Object& o) {
    o.asset.hasBounds = o.asset.vertexCount > 0;
    if (!o.asset.hasBounds) {
        o.asset.boundingCorners = {};
        return;
    }
    // Start from the widest floats, so meshes far from the origin get their real box;
    // NaN coordinates compare false and never move it.
    constexpr float Big = std::numeric_limits<float>::max();
    Vec3 lo{Big, Big, Big}, hi{-Big, -Big, -Big};
    for (const Vec3& v : o.asset.vertices) {
        if (v.x < lo.x) lo.x = v.x;
        if (v.y < lo.y) lo.y = v.y;
        if (v.z < lo.z) lo.z = v.z;
        if (v.x > hi.x) hi.x = v.x;
        if (v.y > hi.y) hi.y = v.y;
        if (v.z > hi.z) hi.z = v.z;
    }
    o.asset.boundingCorners = boxCorners(lo, hi);
}
