// Internal to scenes/: the state of one run of the scene-section reader, shared by
// the files that handle each section's keys.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "render/scene.h"
#include "scenes/sections.h"

struct SceneKeyRow;

struct SceneParser {
    const SceneSectionInput& input;
    std::vector<int32_t> lineStarts;  // where the file's editor lines start, for line numbers
    std::string section;
    std::string pattern;        // CURRENTOBJ and CURRENTLIGHT share it
    bool pending = false;       // the last scene has not been set up yet
    int32_t pulseCounter = 1;
    std::string key;
    std::vector<std::string> values;
    int lineNumber = 0;         // the key line's, as an editor counts lines
    const SceneKeyRow* row = nullptr;  // the key line's row of the key table
    std::string scenePlace;     // place() of the line that made the last scene
    SceneParseResult result;

    explicit SceneParser(const SceneSectionInput& in) : input(in) {}

    // "FILE:LINE", and "FILE:LINE: KEY": how every message about the key line starts.
    std::string fileLine() const;
    std::string place() const;
    // Writes "place(): text" on standard error.
    void report(const std::string& text) const;
    // Keeps the first error of the reading (place() and text); reading then stops.
    void fail(const std::string& text);

    size_t count() const { return values.size(); }
    // The scene keys act on: the last one, while it is not set up yet.
    Scene* scene();
    void finishPending();

    // Conversions of value i; false (and the first error kept) when it is no number.
    bool number(size_t i, float& out);
    bool integer(size_t i, int32_t& out);
    bool flag(size_t i, bool& out);
    bool numbers(size_t from, size_t to, float* out);

    // Object and light selection by the shared pattern (empty selects nothing).
    bool selects(const std::string& name) const;

    void sectionHeader(const std::string& name);

    // The keys' handlers (scenes/scene_keys.cpp lists them with their sections). Each
    // runs on a line with at least its row's least values.
    void sceneName();
    void sceneTerrain();
    void sceneAmbient();
    void sceneShadow();
    void sceneAddShadow();
    void sceneShadowStrength();
    void sceneFog();
    void sceneMorph();
    void sceneParticleSystems();
    void objectPattern();
    void objectSurface();
    void objectShadow();
    void objectCopy();
    void objectBlendFunc();
    void objectFlex();
    void objectToon();
    void objectTextureMap();
    void objectRefractMap();
    void objectFurMap();
    void objectGlossMap();
    void objectBumpMap();
    void objectEnvMap();
    void objectSilhouette();
    void objectVertexFx();
    void lightPattern();
    void lightTextureMap();
    void lightSize();
    void lightPulsate();
    // Sets terrainBuilt when the line built a terrain (the last of TerrainList).
    void terrainParam();
    bool terrainBuilt = false;

    // The current scene and the objects the pattern selects in it; null (nothing
    // selected) when no scene takes keys.
    Scene* selectObjects(std::vector<Object*>& selected);
};

// Texture of the first material named `name`; false when none is.
bool findTexture(const std::string& name, GlName& texture, bool* alpha = nullptr);
// MODULATE / REPLACE; another word leaves `mode` as it was.
void textureMode(const std::string& word, GlEnum& mode);
// Blend factor words of BLENDFUNC and TOON; other words leave the factor unchanged.
void sourceFactor(const std::string& word, GlEnum& factor);
void destinationFactor(const std::string& word, GlEnum& factor, bool withOneMinusSrcAlpha);
// Name cut to the records' limit.
std::string recordName(const std::string& text);
// Upper case, for names that come from model files.
std::string upperCase(std::string text);
