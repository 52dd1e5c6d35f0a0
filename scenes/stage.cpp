// Loading stage 2 in the player: the scene sections with the real model loader and GL.
#include <cstdio>
#include <set>
#include <string>

#include "models/load3ds.h"
#include "platform/messages.h"
#include "scenes/sections.h"
#include "scenes/setup.h"
#include "scenes/terrain.h"
#include "textures/material.h"

namespace {

// A model several scenes load is reported the first time only.
void loadModel(const std::string& file, Scene& scene) {
    static std::set<std::string> reported;
    const std::string message = load3dsMessage(file, load3ds(file.c_str(), scene));
    if (!message.empty() && reported.insert(file).second) std::fprintf(stderr, "%s\n", message.c_str());
}

GLuint toonRamp(float r, float g, float b) { return GLuint(makeToonRamp(r, g, b)); }

}  // namespace

SceneServices playerSceneServices() {
    SceneServices s;
    s.loadModel = loadModel;
    s.makeToonRamp = toonRamp;
    s.textureSize = glTextureSize;
    s.uploadTerrainTexture = uploadTerrainPicture;
    return s;
}

int32_t parseSceneSections(const char* definitionFile, int32_t windowWidth, int32_t windowHeight) {
    MemFile file;
    LoadFile(file, definitionFile);
    SceneSectionInput input;
    input.fileName = definitionFile;
    input.windowWidth = windowWidth;
    input.windowHeight = windowHeight;
    input.services = playerSceneServices();
    SceneParseResult result = parseSceneSectionsFrom(file, input);
    CloseFile(file);
    if (!result.ok) fatalError(result.error);
    return result.scenesCreated;
}
