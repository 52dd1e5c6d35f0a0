// Loading stage 2 (the scene sections with their models and object set-up), without
// GL: the bundled production's definition file as the build stages it, and a
// generated one naming four models (two 5,000-face shadow casters, a 1,280-face soft
// body with fur, a scene of 20 key shapes folded by MORPH) with particle systems.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "models/chunk_ids.h"
#include "models/load3ds.h"
#include "resources/bytes.h"
#include "resources/files.h"
#include "scenes/sections.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Same chunk layout as in the model loader tests: id, then a length that includes the header.
Bytes chunk(uint16_t id, const Bytes& body) {
    Bytes out;
    ByteWriter w{out};
    w.u16(id);
    w.u32(uint32_t(chunk3ds::HeaderBytes + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// A torus of around x across quads with shared vertices, as one named mesh.
Bytes torusObject(const std::string& name, int around, int across, float offset) {
    // Vertex (i, j) sits at index j * around + i on a torus of radii 3 and 1, moved offset units
    // along x.
    Bytes v, f;
    ByteWriter vw{v}, fw{f};
    vw.u16(uint16_t(around * across));
    for (int j = 0; j < across; ++j)
        for (int i = 0; i < around; ++i) {
            float u = float(i) / float(around) * 6.2831853f, w = float(j) / float(across) * 6.2831853f;
            float r = 3.0f + std::cos(w);
            vw.f32(r * std::cos(u) + offset), vw.f32(r * std::sin(u)), vw.f32(std::sin(w));
        }
    // Indices wrap, so the last row and column join the first: with around = 50, at(50, 0) is 0.
    auto at = [&](int i, int j) { return uint16_t((j % across) * around + (i % around)); };
    // Two faces per quad: 50 x 50 gives 5,000, 32 x 20 gives 1,280, 40 x 25 gives 2,000.
    fw.u16(uint16_t(around * across * 2));
    for (int j = 0; j < across; ++j)
        for (int i = 0; i < around; ++i) {
            fw.u16(at(i, j)), fw.u16(at(i + 1, j)), fw.u16(at(i, j + 1)), fw.u16(0);
            fw.u16(at(i, j + 1)), fw.u16(at(i + 1, j)), fw.u16(at(i + 1, j + 1)), fw.u16(0);
        }
    Bytes body(name.begin(), name.end());
    body.push_back(0);
    Bytes meshBody = chunk(chunk3ds::Vertices, v);
    append(meshBody, chunk(chunk3ds::Faces, f));
    append(body, chunk(chunk3ds::TriMesh, meshBody));
    return chunk(chunk3ds::NamedObject, body);
}

// A light at (x, 1, 2) whose colour chunk sits inside the Light chunk.
Bytes lightObject(const std::string& name, float x) {
    Bytes data;
    ByteWriter w{data};
    w.f32(x), w.f32(1), w.f32(2);
    Bytes colour;
    ByteWriter c{colour};
    c.f32(1), c.f32(0.5f), c.f32(0.25f);
    append(data, chunk(chunk3ds::ColourFloat, colour));
    Bytes body(name.begin(), name.end());
    body.push_back(0);
    append(body, chunk(chunk3ds::Light, data));
    return chunk(chunk3ds::NamedObject, body);
}

Bytes modelFile(const std::vector<Bytes>& objects) {
    Bytes editor;
    for (const Bytes& o : objects) append(editor, o);
    return chunk(chunk3ds::Main, chunk(chunk3ds::Editor, editor));
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Headless services: the real model loader, no toon ramps, no texture sizes.
SceneSectionInput headless() {
    // Only loadModel is set; the services for ramps and texture sizes are left at their defaults.
    SceneSectionInput input;
    input.windowWidth = 800;
    input.windowHeight = 600;
    input.services.loadModel = [](const std::string& file, Scene& scene) { load3ds(file.c_str(), scene); };
    return input;
}

void runStage2(benchmark::State& state, const std::string& definition) {
    const SceneSectionInput input = headless();
    size_t objects = 0;
    for (auto _ : state) {
        // SceneList is shared state that parsing appends to, so it is emptied before each pass.
        SceneList.clear();
        MemFile file;
        LoadBytes(file, definition.data(), definition.size());
        SceneParseResult result = parseSceneSectionsFrom(file, input);
        CloseFile(file);
        // A failed parse marks the benchmark as failed but the loop keeps going.
        if (!result.ok) state.SkipWithError(result.error.c_str());
        objects = 0;
        // Recounted each pass; the last count is the one reported.
        for (const Scene& s : SceneList) objects += s.objects.size();
    }
    state.counters["scenes"] = double(SceneList.size());
    state.counters["objects"] = double(objects);
    SceneList.clear();
}

void BundledProduction(benchmark::State& state) {
    char exe[4096] = {};
    // readlink writes no terminator, so n gives the length; on failure n is -1 and the path is
    // empty.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // Two levels above the executable's directory is where the build stages the production.
    const fs::path staged = fs::path(std::string(exe, n > 0 ? size_t(n) : 0)).parent_path().parent_path() /
                            "production" / "files" / "scr" / "scriptqr.ini";
    std::ifstream in(staged, std::ios::binary);
    if (!in) {
        state.SkipWithError(("no staged definition file at " + staged.string()).c_str());
        // The state loop must still be entered for the library; after SkipWithError it ends at
        // once.
        for (auto _ : state) {
        }
        return;
    }
    std::string definition((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    runStage2(state, definition);
}
BENCHMARK(BundledProduction)->Unit(benchmark::kMillisecond);

void GeneratedModels(benchmark::State& state) {
    // The process id keeps concurrent runs apart.
    const fs::path dir = fs::temp_directory_path() / ("gltolv-bench-scenes-" + std::to_string(getpid()));
    fs::create_directories(dir / "models");
    writeFile(dir / "models" / "rings.3ds",
              modelFile({torusObject("Ring01", 50, 50, 0), torusObject("Ring02", 50, 50, 9), lightObject("Omni01", 0),
                         lightObject("Omni02", 9)}));
    writeFile(dir / "models" / "blob.3ds", modelFile({torusObject("Blob", 32, 20, 0), lightObject("Omni01", 0)}));
    std::vector<Bytes> shapes;
    for (int k = 0; k < 20; ++k) shapes.push_back(torusObject("Shape" + std::to_string(k), 40, 25, float(k) * 0.01f));
    writeFile(dir / "models" / "shapes.3ds", modelFile(shapes));
    // Three [3DS] sections name the three model files, each followed by its options: shadows and a
    // particle system on the rings, a soft body with fur on the blob, and MORPH on the shapes.
    const std::string definition =
        "[3DS]\r\nSCENENAME=MODELS\\RINGS.3DS\r\nSHADOW=1\r\n"
        "PARSYS=OMNI,NONE,?,0.5,?,0,0,0,0,1,0,0,-0.01,0,2000,100,20,0.5,0.2,0.1,1,0\r\n"
        "[OBJS]\r\nCURRENTOBJ=RING\r\nSHADOW=1\r\n"
        "[3DS]\r\nSCENENAME=MODELS\\BLOB.3DS\r\n[OBJS]\r\nCURRENTOBJ=BLOB\r\nSHADOW=1\r\n"
        "FLEX=1,0.1,3,2,0.1,0,-1,0,0.1,1,5\r\nFURMAP=NONE,20,1,0.2,30,0,0,0\r\n"
        "[3DS]\r\nSCENENAME=MODELS\\SHAPES.3DS\r\nMORPH=6\r\n";
    const fs::path previous = fs::current_path();
    // The definition names models by relative path, so parsing runs from the temporary directory
    // and the previous directory is restored after.
    fs::current_path(dir);
    runStage2(state, definition);
    fs::current_path(previous);
    fs::remove_all(dir);
}
BENCHMARK(GeneratedModels)->Unit(benchmark::kMillisecond);

}  // namespace
