// The keys of the definition file's scene sections ([3DS], [OBJS], [LIGHTS],
// [LODTERRAIN]): for each section and key, how many values the reader takes and the
// reader's handler. The scene-section reader dispatches through it; `gltolv-tool
// check` knows the keys and their value counts from it. What a key does with its
// values is its handler's business.
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

struct SceneParser;  // scenes/parser.h: the reader's state while it reads the file
using SceneKeyHandler = void (SceneParser::*)();

struct SceneKeyRow {
    const char* section;  // section name without brackets
    const char* key;
    size_t least;  // fewer values: the reader skips the line
    size_t most;   // values the reader reads; any after them are ignored
    SceneKeyHandler handler;
};

// Every key of the scene sections, one row per (section, key).
std::span<const SceneKeyRow> sceneKeyTable();
// The row of (section, key), or null when the section has no such key.
const SceneKeyRow* findSceneKey(std::string_view section, std::string_view key);
// True when `section` is one of the scene sections.
bool isSceneSection(std::string_view section);
