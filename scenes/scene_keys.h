// The keys of the definition file's scene sections ([3DS], [OBJS], [LIGHTS],
// [LODTERRAIN]): for each section and key, how many values the reader takes, what
// each value is, and the reader's handler. The scene-section reader dispatches through it; `gltolv-tool
// check` knows the keys and their value counts from it. What a key does with its
// values is its handler's business.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct SceneParser;  // scenes/parser.h: the reader's state while it reads the file
using SceneKeyHandler = void (SceneParser::*)();

// What one value of a key line is. A Number, Integer or Flag that does not parse ends
// the reading with a message; the other kinds are looked up or compared.
enum class SceneValueKind : uint8_t {
    Number,    // a float
    Integer,
    Flag,      // a number; on when not 0
    Word,      // one of `words`; another word leaves its setting as it was
    Material,  // a material's name
    File,      // a file in the package or on disk
    Name,      // a name, or a pattern that selects what holds it in its name
};

struct SceneValue {
    const char* label;  // what the value is, as messages about it name it
    SceneValueKind kind;
    std::span<const char* const> words = {};
};

struct SceneKeyRow {
    const char* section;  // section name without brackets
    const char* key;
    size_t least;  // fewer values: the reader skips the line
    size_t most;   // values the reader reads; any after them are ignored
    SceneKeyHandler handler;
    // The values of the longest form, in order (shorter forms: see the table).
    std::span<const SceneValue> values;
};

// Every key of the scene sections, one row per (section, key).
std::span<const SceneKeyRow> sceneKeyTable();
// The row of (section, key), or null when the section has no such key.
const SceneKeyRow* findSceneKey(std::string_view section, std::string_view key);
// True when `section` is one of the scene sections.
bool isSceneSection(std::string_view section);
