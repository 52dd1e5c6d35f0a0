// Shared by the scene-section tests: models made by hand and handed out by file name
// in place of the model loader, fake GL services, a few materials, and a run of the
// section reader over definition text.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/graphics.h"
#include "render/random.h"
#include "render/terrain.h"
#include "resources/files.h"
#include "scenes/sections.h"
#include "textures/material.h"

namespace scenefix {

// Models by file name (as the definition file writes it, upper case).
inline std::map<std::string, Scene>& models() {
    static std::map<std::string, Scene> m;
    return m;
}

inline void loadModel(const std::string& file, Scene& scene) {
    auto it = models().find(file);
    if (it == models().end()) return;
    scene.objects = it->second.objects;
    scene.lights = it->second.lights;
    scene.cameras = it->second.cameras;
    scene.ambient = it->second.ambient;
}

struct ToonCall {
    float r, g, b;
};
inline std::vector<ToonCall>& toonCalls() {
    static std::vector<ToonCall> calls;
    return calls;
}
inline GLuint fakeToonRamp(float r, float g, float b) {
    toonCalls().push_back({r, g, b});
    return GLuint(900 + toonCalls().size());
}

// Every texture but 0 is 64 x 64.
constexpr int32_t FakeTextureSide = 64;
inline bool fakeTextureSize(GLuint texture, int32_t& w, int32_t& h) {
    if (texture == 0) return false;
    w = h = FakeTextureSide;
    return true;
}

inline Vec3 v3(float x, float y, float z) { return {x, y, z}; }

// A mesh object: a single triangle unless given more.
inline Object object(const std::string& name, std::vector<Vec3> vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                     std::vector<int32_t> faces = {0, 1, 2}) {
    Object o;
    o.asset.name = name;
    o.asset.vertices = std::move(vertices);
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faces = std::move(faces);
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    o.asset.texCoords.assign(o.asset.vertices.size() * 2, 0.5f);
    o.asset.vertexNormals.assign(o.asset.vertices.size(), Vec3{0, 0, 1});
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{0, 0, 1});
    return o;
}

inline Object dummy() {
    Object o;
    o.asset.name = "$$$DUMMY";
    o.asset.isDummy = true;
    o.lastFrame.visible = false;
    return o;
}

// A closed tetrahedron (outward faces) for soft bodies and shadows.
inline Object tetrahedron(const std::string& name) {
    Object o = object(name, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    for (int32_t f = 0; f < 4; ++f) {
        const int32_t* c = &o.asset.faces[size_t(f) * 3];
        Vec3 n = vec3Cross(o.asset.vertices[size_t(c[1])] - o.asset.vertices[size_t(c[0])],
                           o.asset.vertices[size_t(c[2])] - o.asset.vertices[size_t(c[0])]);
        vec3Normalize(n);
        o.asset.faceNormals[size_t(f)] = n;
    }
    for (Vec3& n : o.asset.vertexNormals) n = {DiagonalNormal, DiagonalNormal, DiagonalNormal};
    return o;
}

inline Light light(const std::string& name, Vec3 position, std::array<float, 3> colour) {
    Light l;
    l.name = name;
    l.position = position;
    l.colour = colour;
    return l;
}

// "A\nB\n" with the carriage returns the definition file's lines end with.
inline std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

struct ParseRun {
    SceneParseResult result;
    std::string messages;  // standard error of the run
};

inline ParseRun parse(const std::string& text, int32_t windowWidth = 640, int32_t windowHeight = 480) {
    SceneList.clear();
    TerrainList.clear();
    TerrainOwnedScenes.clear();
    toonCalls().clear();
    resetRandomGenerators();
    std::string bytes = crlf(text);
    MemFile file;
    LoadBytes(file, bytes.data(), bytes.size());
    SceneSectionInput input;
    input.fileName = "scr\\scriptqr.ini";
    input.windowWidth = windowWidth;
    input.windowHeight = windowHeight;
    input.services.loadModel = loadModel;
    input.services.makeToonRamp = fakeToonRamp;
    input.services.textureSize = fakeTextureSize;
    testing::internal::CaptureStderr();
    ParseRun run;
    run.result = parseSceneSectionsFrom(file, input);
    run.messages = testing::internal::GetCapturedStderr();
    CloseFile(file);
    return run;
}

// Materials STONE (texture 11), GLASS (12, with alpha) and LAST (13).
inline void standardMaterials() {
    MaterialList = {{"STONE", false, 11}, {"GLASS", true, 12}, {"LAST", false, 13}};
}

// The object of the last scene with that name.
inline Object& objectNamed(const std::string& name) {
    for (Object& o : SceneList.back().objects)
        if (o.asset.name == name) return o;
    ADD_FAILURE() << "no object " << name;
    static Object none;
    return none;
}

}  // namespace scenefix
