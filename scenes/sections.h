// The scene sections of the definition file: [3DS] makes a scene from a model file
// with its scene-wide settings and particle systems, [OBJS] gives its objects
// materials and effects, [LIGHTS] gives its lights flares and pulsation. Reading the
// model is the model loader's job, preparing the objects for drawing is set-up's
// (scenes/setup.h); [LODTERRAIN] makes terrains (scenes/terrain.h).
#pragma once
#include <cstdint>
#include <string>

#include "render/scene.h"
#include "resources/files.h"

// What the sections need from outside the text: the model loader and the GL work.
// The player passes playerSceneServices(); tests and fuzzing pass their own.
struct SceneServices {
    void (*loadModel)(const std::string& file, Scene& scene) = nullptr;   // SCENENAME
    GlName (*makeToonRamp)(float r, float g, float b) = nullptr;          // TOON
    bool (*textureSize)(GlName texture, int32_t& width, int32_t& height) = nullptr;  // bump pictures
    // Terrain textures (R, G, B pixels, one alpha for all); without it a terrain's
    // material gets texture 0, everything else (random numbers included) is the same.
    int32_t (*uploadTerrainTexture)(const uint8_t* rgb, int32_t width, int32_t height, uint8_t alpha) = nullptr;
};

struct SceneSectionInput {
    std::string fileName;  // the definition file's name, for messages ("FILE:LINE: KEY ...")
    int32_t windowWidth = 0, windowHeight = 0;  // TEXTUREMAP's screen-sized texture scaling
    SceneServices services;
    // Tools that want one terrain: reading stops once a terrain of this name is built
    // (its scene is set up as at the end of the file). Empty reads the whole file.
    std::string stopAfterTerrain;
};

struct SceneParseResult {
    bool ok = true;
    std::string error;  // the first value that should be a number and is not
    int32_t scenesCreated = 0;
};

// Reads the sections of a loaded definition file in file order, appending scenes to
// SceneList and setting each up (finishScene) when the next scene starts or the file
// ends. A value that must be a number and is not stops the reading: the result then
// holds the message ("FILE:LINE: FOG value 4 (density): \"X\" is an invalid float")
// and the scenes read so far. Requests past the frame budget's limits
// (render/frame_budget.h) are held to them, with a message naming the line.
SceneParseResult parseSceneSectionsFrom(MemFile& file, const SceneSectionInput& input);

// Loading stage 2: the definition file's scene sections with the model loader and
// the GL context; a bad number ends the program, as every definition reader does.
// Returns the number of scenes made.
int32_t parseSceneSections(const char* definitionFile, int32_t windowWidth, int32_t windowHeight);

// The player's services: load3ds, makeToonRamp, a GL texture size query and the
// terrain texture upload.
SceneServices playerSceneServices();
