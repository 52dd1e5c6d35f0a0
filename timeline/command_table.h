// The timeline's command table: for each effect type and command its handler and
// the parameters the handler reads, with their kinds and, where the player gives a
// value a closed meaning, the words or values that act. The interpreter dispatches
// through it; `gltolv-tool check` judges scripts with it. What a command does with
// its values is the handler's business.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "timeline/effect_call.h"

// How a handler reads a parameter (see the EffectCall accessors). A parameter the
// effect does not list reads as 0 or as empty text.
enum class ParamKind : uint8_t {
    Number,   // paramValue at the track's local time
    Integer,  // the number rounded to the nearest integer, halves to even
    Flag,     // true when the number is not 0
    Text,     // the parameter's text; never evaluated
};

// A word a text parameter understands. For a word that picks a switch (GL STATE's
// NAME), `values` are the rounded VALUEs the switch acts on; empty: every value.
struct ParamWord {
    const char* text;
    std::span<const int32_t> values = {};
};

struct CommandParam {
    const char* name;
    ParamKind kind;
    // Text: the words that act; empty means free text (a name to look up).
    std::span<const ParamWord> words = {};
    // Number or Integer: the rounded values that act; empty means every value.
    std::span<const int32_t> values = {};
    // Every occurrence is read (SCENE3D RENDER's NAME); otherwise only the first.
    bool repeats = false;
};

struct CommandRow {
    const char* type;
    const char* command;
    // Null for the commands whose module is not built yet: the interpreter skips
    // their effects as it skips unknown commands, and the checker still knows them.
    CommandHandler handler;
    std::span<const CommandParam> params;
};

// Every command of the timeline, one row per (type, command).
std::span<const CommandRow> commandTable();
// The row of (type, command), or null when the pair is not a command.
const CommandRow* findCommandRow(std::string_view type, std::string_view command);
// The parameter of the row named `name`, or null.
const CommandParam* findCommandParam(const CommandRow& row, std::string_view name);
// The word of a text parameter equal to `text`, or null.
const ParamWord* findParamWord(const CommandParam& param, std::string_view text);
// True when the word's switch acts on the rounded value `v`.
bool wordActsOn(const ParamWord& word, int32_t v);
// True when `type` is an effect type of the table.
bool knownEffectType(std::string_view type);

// Handler of (type, command), or null when the pair is not a command or its module
// is not built yet.
CommandHandler findCommand(const std::string& type, const std::string& command);
