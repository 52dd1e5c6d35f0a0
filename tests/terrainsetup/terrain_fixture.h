// Shared by the terrain set-up tests: definition text run through the scene-section
// reader with models handed out by name and a recorded upload, .TEX programs written
// into a folder the tests work in, and a count of run-time random draws.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "render/random.h"
#include "render/scene.h"
#include "render/terrain.h"
#include "resources/files.h"
#include "scenes/sections.h"
#include "scenes/terrain.h"
#include "test_support.h"
#include "textures/gen.h"
#include "textures/material.h"

namespace terraintest {

inline std::map<std::string, Scene>& models() {
    static std::map<std::string, Scene> m;
    return m;
}

inline std::vector<std::string>& loadedModels() {
    static std::vector<std::string> files;
    return files;
}

inline void loadModel(const std::string& file, Scene& scene) {
    loadedModels().push_back(file);
    auto it = models().find(file);
    if (it != models().end()) scene.objects = it->second.objects;
}

struct Upload {
    int32_t w, h;
    uint8_t alpha;
    std::vector<uint8_t> rgb;
};
inline std::vector<Upload>& uploads() {
    static std::vector<Upload> u;
    return u;
}
inline int32_t recordUpload(const uint8_t* rgb, int32_t w, int32_t h, uint8_t alpha) {
    uploads().push_back({w, h, alpha, std::vector<uint8_t>(rgb, rgb + size_t(w) * size_t(h) * 3)});
    return int32_t(700 + uploads().size());
}

// The state loading starts from: empty lists, both generators at their start, and
// the texture generator's seed as a texture program would leave it (at 0 the first
// noise of a production draws seed 0 and stays black).
inline void freshState(uint32_t textureSeed = 12345u) {
    SceneList.clear();
    TerrainList.clear();
    TerrainOwnedScenes.clear();
    MaterialList.clear();
    loadedModels().clear();
    uploads().clear();
    resetRandomGenerators();
    TexGen.genSeed = textureSeed;
}

struct ParseRun {
    SceneParseResult result;
    std::string messages;
};

// Runs the scene sections over `text` ("\n" lines) from the current state.
inline ParseRun parse(const std::string& text) {
    std::string bytes;
    for (char c : text) bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    MemFile file;
    LoadBytes(file, bytes.data(), bytes.size());
    SceneSectionInput input;
    input.services.loadModel = loadModel;
    input.services.uploadTerrainTexture = recordUpload;
    testing::internal::CaptureStderr();
    ParseRun run;
    run.result = parseSceneSectionsFrom(file, input);
    run.messages = testing::internal::GetCapturedStderr();
    CloseFile(file);
    return run;
}

// A PARAM line: name, sides, then the rest as given.
inline std::string param(const std::string& rest) { return "[LODTERRAIN]\nPARAM=" + rest + "\n"; }

// Mesh objects named as given, each a triangle with keys at frame 5.
inline Scene modelOf(const std::vector<std::string>& names) {
    Scene s;
    for (const std::string& n : names) {
        Object o;
        o.asset.name = n;
        o.asset.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        o.asset.vertexCount = 3;
        o.asset.faces = {0, 1, 2};
        o.asset.faceCount = 1;
        o.asset.meshMatrix.m[12] = 7.0f;
        o.asset.meshMatrixInverse.m[12] = -7.0f;
        trackInit(o.asset.positionTrack, 2);
        trackAddKey(o.asset.positionTrack, 5, 0.25f, 1, 2, 3);
        trackAddKey(o.asset.positionTrack, 9, 0.5f, 4, 5, 6);
        trackInit(o.asset.scaleTrack, 1);
        trackAddKey(o.asset.scaleTrack, 5, 0.5f, 2, 2, 2);
        rotationTrackInit(o.asset.rotationTrack, 2);
        rotationTrackAddKey(o.asset.rotationTrack, 5, Quaternion{0.0f, 1.0f, 0.0f, 0.0f});
        rotationTrackAddKey(o.asset.rotationTrack, 9, Quaternion{0.0f, 0.0f, 1.0f, 0.0f});
        s.objects.push_back(o);
    }
    return s;
}

// A folder the process works in, for .TEX programs found by name as the player finds them.
inline const std::filesystem::path& workFolder() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path d = makeTempDir("terrainsetup");
        std::filesystem::current_path(d);
        return d;
    }();
    return dir;
}

// Writes a program of one list of operations (opcode, ten parameters) as NAME, in
// the work folder unless a folder is given.
inline void writeProgram(const std::string& name, const std::vector<std::pair<int32_t, std::vector<float>>>& ops,
                         const std::filesystem::path& folder = {}) {
    TexProgramData program;
    program.lists[0].count = int32_t(ops.size());
    for (size_t i = 0; i < ops.size(); ++i) {
        program.lists[0].opcode[i] = ops[i].first;
        for (size_t k = 0; k < ops[i].second.size(); ++k) program.lists[0].params[i][k] = ops[i].second[k];
    }
    const std::vector<uint8_t> bytes = texProgramToBytes(program);
    std::filesystem::path path = (folder.empty() ? workFolder() : folder) / name;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// How many run-time draws happened since the generator was at its start: the next
// draw is looked up in a fresh sequence.
inline int32_t drawsSinceStart() {
    const double next = runtimeRandomReal();
    resetRandomGenerators();
    for (int32_t n = 0; n < 1000000; ++n)
        if (runtimeRandomReal() == next) return n;
    return -1;
}

}  // namespace terraintest
