// Loading a 20,000-face 3DS model from memory (normals included), and its
// shared-position normal pass through the hash against the quadratic reference.
// The model is a sphere of 100 x 100 quads with four vertices of its own each, so
// every inner position is held by four vertices, as exporters split them at seams.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "models/chunk_ids.h"
#include "models/load3ds.h"
#include "models/normals.h"
#include "resources/bytes.h"

namespace {

// Each of the 100 x 100 quads gets two faces and four vertices of its own, so the file holds
// 20,000 faces and 40,000 vertices; both counts are written as 16-bit values, which these still
// fit.
constexpr int Rings = 100, Segments = 100;  // 2 x 100 x 100 = 20,000 faces

// The length field covers the whole chunk, so chunk3ds::HeaderBytes is added to the body size; the
// loader relies on it to find where the next sibling chunk starts.
std::vector<uint8_t> chunk(uint16_t id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    ByteWriter w{out};
    w.u16(id);
    w.u32(uint32_t(body.size() + chunk3ds::HeaderBytes));
    w.bytes(body.data(), body.size());
    return out;
}

// Fills the vertex, texture-coordinate and face lists side by side, then nests them as Main,
// Editor, NamedObject and TriMesh chunks.
std::vector<uint8_t> splitSphere() {
    std::vector<uint8_t> vertices, faces, uv;
    ByteWriter v{vertices}, f{faces}, t{uv};
    const int quads = Rings * Segments;
    // Each list starts with its entry count, written before any entries.
    v.u16(uint16_t(quads * 4));
    f.u16(uint16_t(quads * 2));
    t.u16(uint16_t(quads * 4));
    // Writes one unit-sphere position and its texture coordinate. Row r = 0 gives theta = 0, the
    // pole (0, 0, 1). Neighbouring quads call it for the same (r, s), so each inner position is
    // written four times.
    auto corner = [&](int r, int s) {
        const double theta = M_PI * r / Rings, phi = 2 * M_PI * s / Segments;
        v.f32(float(std::sin(theta) * std::cos(phi)));
        v.f32(float(std::sin(theta) * std::sin(phi)));
        v.f32(float(std::cos(theta)));
        t.f32(float(s) / Segments);
        t.f32(float(r) / Rings);
    };
    for (int r = 0; r < Rings; ++r)
        for (int s = 0; s < Segments; ++s) {
            // The first of this quad's four vertices; the corners below land at a, a+1, a+2 and
            // a+3. For r = 1, s = 2: a = (100 + 2) * 4 = 408.
            const uint16_t a = uint16_t((r * Segments + s) * 4);
            corner(r, s);
            corner(r, s + 1);
            corner(r + 1, s);
            corner(r + 1, s + 1);
            // Two faces (three corners and a flags word each).
            for (uint16_t c : {a, uint16_t(a + 2), uint16_t(a + 1), uint16_t(7), uint16_t(a + 1), uint16_t(a + 2),
                               uint16_t(a + 3), uint16_t(7)})
                f.u16(c);
        }
    // Vertices, then texture coordinates, then faces, all inside the one TriMesh chunk.
    std::vector<uint8_t> mesh = chunk(chunk3ds::Vertices, vertices);
    for (const auto& part : {chunk(chunk3ds::TexCoords, uv), chunk(chunk3ds::Faces, faces)})
        mesh.insert(mesh.end(), part.begin(), part.end());
    // The object's null-terminated name comes before its TriMesh chunk.
    std::vector<uint8_t> object = {'S', 'p', 'h', 'e', 'r', 'e', 0};
    const std::vector<uint8_t> tri = chunk(chunk3ds::TriMesh, mesh);
    object.insert(object.end(), tri.begin(), tri.end());
    return chunk(chunk3ds::Main, chunk(chunk3ds::Editor, chunk(chunk3ds::NamedObject, object)));
}

// Built once on first use, so generating the bytes is never inside a timed loop.
const std::vector<uint8_t>& model() {
    static const std::vector<uint8_t> bytes = splitSphere();
    return bytes;
}

// The loaded sphere and the vertex sums before the shared-position pass.
struct Sums {
    Object object;
    std::vector<Vec3> sums;
};

// Loads the sphere once and keeps the per-vertex sums from faceNormalPass, the input both
// shared-position passes start from.
const Sums& sums() {
    static const Sums s = [] {
        Scene scene;
        const Load3dsResult r = load3dsBytes(model().data(), model().size(), scene);
        // A wrong face count means the generated bytes or the loader disagree; every timing below
        // would then be meaningless.
        if (!r.ok || scene.objects.size() != 1 || scene.objects[0].asset.faceCount != 2 * Rings * Segments) {
            std::fprintf(stderr, "the generated sphere did not load: %s\n", r.error.c_str());
            std::abort();
        }
        Sums s{scene.objects[0], {}};
        std::vector<Vec3> faceNormals(size_t(s.object.asset.faceCount));
        s.sums.resize(size_t(s.object.asset.vertexCount));
        faceNormalPass(s.object.asset.vertices, s.object.asset.faces, faceNormals, s.sums);
        return s;
    }();
    return s;
}

void BM_LoadSphereFromMemory(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = model();
    for (auto _ : state) {
        Scene scene;
        benchmark::DoNotOptimize(load3dsBytes(bytes.data(), bytes.size(), scene));
        benchmark::DoNotOptimize(scene.objects[0].asset.vertexNormals.data());
    }
    state.counters["faces"] = 2 * Rings * Segments;
    state.counters["vertices"] = 4 * Rings * Segments;
}
BENCHMARK(BM_LoadSphereFromMemory)->Unit(benchmark::kMillisecond);

void BM_SharedNormalsHashed(benchmark::State& state) {
    const Sums& s = sums();
    std::vector<Vec3> n;
    for (auto _ : state) {
        // The passes change their input in place, so each iteration restores the sums first; both
        // benchmarks pay the same copy.
        n = s.sums;
        sharedPositionNormals(s.object.asset.vertices, n);
        benchmark::DoNotOptimize(n.data());
    }
}
BENCHMARK(BM_SharedNormalsHashed)->Unit(benchmark::kMillisecond);

void BM_SharedNormalsQuadratic(benchmark::State& state) {
    const Sums& s = sums();
    std::vector<Vec3> n;
    for (auto _ : state) {
        n = s.sums;
        sharedPositionNormalsReference(s.object.asset.vertices, n);
        benchmark::DoNotOptimize(n.data());
    }
}
BENCHMARK(BM_SharedNormalsQuadratic)->Unit(benchmark::kMillisecond);

}  // namespace
