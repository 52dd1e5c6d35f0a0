// The command table: effect types, commands, handlers and the parameters each reads.
#include "timeline/command_table.h"

#include <algorithm>

#include "timeline/gl_commands.h"
#include "timeline/movelist_effects.h"
#include "timeline/scene_commands.h"
#include "timeline/sprite_effects.h"

namespace {
// One-letter aliases keep the parameter rows below short.
constexpr ParamKind N = ParamKind::Number, I = ParamKind::Integer, F = ParamKind::Flag, T = ParamKind::Text;

// The values the handlers' switches act on; any other value does nothing.
constexpr int32_t SpriteStyles[] = {0, 1, 2, 3, 4};           // quad, grid, tiles, grid tiles, fans
constexpr int32_t GridWarpStyles[] = {0, 1, 2, 3, 4, 5};      // wave, screen, rescale, twirl, tunnel, spiral
constexpr int32_t PaintingStyles[] = {0, 1, 10, 11};          // circles, strokes, spectrum dots, rings
constexpr int32_t DistortionStyles[] = {-1, 0, 1, 2};       // rest shape, petals, twist, bend
// The ENV parameter of SPRITE MATERIAL accepts only these words, the same two the sprite loader
// maps to texture environments.
constexpr ParamWord TextureEnvs[] = {{"MODULATE"}, {"REPLACE"}};

// STYLE lists SpriteStyles as its acting values and has no words, because it is an Integer, not
// Text.
constexpr CommandParam SpriteRender[] = {{"NAME", T},     {"DEPTH", F},   {"STYLE", I, {}, SpriteStyles},
                                         {"PATTERNS", I}, {"SPEED", N},   {"SCALING", N}};
constexpr CommandParam SpriteAnimate[] = {{"NAME", T}, {"X", N}, {"Y", N}, {"DX", N}, {"DY", N}, {"ROT", N}};
constexpr CommandParam SpriteColor1[] = {{"NAME", T}, {"R1", N}, {"G1", N}, {"B1", N},
                                         {"R2", N},   {"G2", N}, {"B2", N}};
constexpr CommandParam SpriteColor2[] = {{"NAME", T}, {"R3", N}, {"G3", N}, {"B3", N},
                                         {"R4", N},   {"G4", N}, {"B4", N}};
constexpr CommandParam SpriteState[] = {{"NAME", T}, {"FLIPX", F}, {"FLIPY", F}};
constexpr CommandParam SpriteExplode[] = {{"NAME", T}, {"STRENGTH", N}, {"X", N},      {"Y", N},      {"ROT", N},
                                          {"GX", N},   {"GY", N},       {"XYDAMP", N}, {"ROTDAMP", N}};
constexpr CommandParam SpriteExtended[] = {{"NAME", T}, {"STYLE", I, {}, GridWarpStyles}, {"X", N}, {"Y", N}, {"R", N},
                                           {"G", N},    {"B", N},                        {"A", N}, {"SPEED", N}};
// MATERIALN has no word list, so it is free text looked up as a material name; ENV is closed to
// TextureEnvs.
constexpr CommandParam SpriteMaterial[] = {{"NAME", T}, {"MATERIALN", T}, {"ENV", T, TextureEnvs}};

constexpr CommandParam MoveListRender[] = {{"NAME", T}, {"NAME2", T}, {"SPEED", N}};
constexpr CommandParam MoveListRefresh[] = {{"NAME", T}, {"AMOUNT", N}, {"SCALING", N}, {"ROT", N}, {"MODE", F}};
constexpr CommandParam MoveListRender2Pic[] = {
    {"NAME", T}, {"AMOUNT", I}, {"SPEED", N}, {"STYLE", I, {}, PaintingStyles}};

constexpr CommandParam GlColour[] = {{"R", N}, {"G", N}, {"B", N}, {"A", N}};
// VALUE has no value list of its own: which rounded values act depends on the NAME word, through
// that word's `values` and wordActsOn.
constexpr CommandParam GlState[] = {{"NAME", T, GlStateSwitches}, {"VALUE", N}};
constexpr CommandParam GlViewport[] = {{"X", N}, {"Y", N}, {"DX", N}, {"DY", N}};
constexpr CommandParam GlGrab[] = {{"NAME", T},    {"X", N},      {"Y", N},
                                   {"TIMEPOS", N}, {"RANGE1", I}, {"RANGE2", I}};

// Only NAME sets `repeats`, so the checker accepts several NAME entries on one SCENE3D RENDER
// effect.
constexpr CommandParam SceneRender[] = {{"NAME", T, {}, {}, true}};
constexpr CommandParam SceneFog[] = {{"NAME", T}, {"ENABLE", F}, {"R", N},   {"G", N},
                                     {"B", N},    {"START", N},  {"END", N}, {"DENSITY", N}};
constexpr CommandParam SceneCam[] = {{"NAME", T}, {"CNAME", T}, {"ZSCALE", N}};
constexpr CommandParam SceneLight[] = {{"NAME", T}, {"LNAME", T}, {"R", N}, {"G", N}, {"B", N}, {"SIZE", N}};
// BLENDFUNC is a Number whose rounded value must be one of BlendFunctionValues to act.
constexpr CommandParam SceneParSys[] = {
    {"NAME", T}, {"PNAME", T}, {"AMOUNT", N}, {"LIFETIME", N}, {"RLIFETIME", N}, {"RPOS", N}, {"RVEC", N},
    {"INVERTGROWTH", F}, {"ENABLE", F}, {"SIZE", N}, {"R", N}, {"G", N}, {"B", N}, {"XPOS", N}, {"YPOS", N},
    {"ZPOS", N}, {"XVEC", N}, {"YVEC", N}, {"ZVEC", N}, {"XGRAV", N}, {"YGRAV", N}, {"ZGRAV", N},
    {"BLENDFUNC", N, {}, BlendFunctionValues}};
constexpr CommandParam SceneObj[] = {{"NAME", T}, {"ONAME", T}};
constexpr CommandParam SceneFur[] = {{"NAME", T},  {"ONAME", T}, {"LAYERS", N}, {"LENGTH", N}, {"STRENGTH", N},
                                     {"XGRAV", N}, {"YGRAV", N}, {"ZGRAV", N},  {"LAXITY", N}};
constexpr CommandParam SceneObjCopy[] = {{"NAME", T}, {"ONAME", T}, {"X", N},    {"Y", N},       {"Z", N},
                                         {"XOFF", N}, {"YOFF", N},  {"ZOFF", N}, {"TEXSCALE", N}};
constexpr CommandParam SceneObjDistort[] = {{"NAME", T}, {"ONAME", T}, {"STYLE", I, {}, DistortionStyles},
                                            {"AX", N},   {"AY", N},    {"AZ", N}, {"SX", N}, {"SY", N}, {"SZ", N}};

// One row per command.
const CommandRow CommandTable[] = {
    {"SPRITE", "RENDER", spriteRenderCommand, SpriteRender},
    {"SPRITE", "ANIMATE", spriteAnimateCommand, SpriteAnimate},
    {"SPRITE", "COLOR1", spriteColor1Command, SpriteColor1},
    {"SPRITE", "COLOR2", spriteColor2Command, SpriteColor2},
    {"SPRITE", "STATE", spriteStateCommand, SpriteState},
    {"SPRITE", "EXPLODE", spriteExplodeCommand, SpriteExplode},
    {"SPRITE", "EXTENDED", spriteExtendedCommand, SpriteExtended},
    {"SPRITE", "MATERIAL", spriteMaterialCommand, SpriteMaterial},
    {"MOVELIST", "RENDER", moveListRenderCommand, MoveListRender},
    {"MOVELIST", "REFRESH", moveListRefreshCommand, MoveListRefresh},
    {"MOVELIST", "RENDER2PIC", moveListRender2PicCommand, MoveListRender2Pic},
    {"GL", "FULLSCREENPOLY", glFullScreenPoly, GlColour},
    {"GL", "CLEARCOLOR", glClearColorCommand, GlColour},
    {"GL", "STATE", glStateCommand, GlState},
    {"GL", "VIEWPORT", glViewportCommand, GlViewport},
    {"GL", "GRAB", glGrabCommand, GlGrab},
    {"SCENE3D", "RENDER", sceneRenderCommand, SceneRender},
    {"SCENE3D", "FOG", sceneFogCommand, SceneFog},
    {"SCENE3D", "CAM", sceneCamCommand, SceneCam},
    {"SCENE3D", "LIGHT", sceneLightCommand, SceneLight},
    {"SCENE3D", "PARSYS", sceneParSysCommand, SceneParSys},
    {"SCENE3D", "OBJ", sceneObjCommand, SceneObj},
    {"SCENE3D", "FUR", sceneFurCommand, SceneFur},
    {"SCENE3D", "OBJCOPY", sceneObjCopyCommand, SceneObjCopy},
    {"SCENE3D", "OBJDISTORT", sceneObjDistortCommand, SceneObjDistort},
};
}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const CommandRow> commandTable() { return CommandTable; }

// This is a linear, case-sensitive scan in table order; each (type, command) pair occurs once, so
// the first match is the only one.
const CommandRow* findCommandRow(std::string_view type, std::string_view command) {
    for (const CommandRow& row : CommandTable)
        if (type == row.type && command == row.command) return &row;
    return nullptr;
}

// Parameter names are compared exactly, and the first match in row order wins.
const CommandParam* findCommandParam(const CommandRow& row, std::string_view name) {
    for (const CommandParam& p : row.params)
        if (name == p.name) return &p;
    return nullptr;
}

// A free-text parameter has an empty word list, so this always returns null for it; check `words`
// first to tell free text from an unknown word.
const ParamWord* findParamWord(const CommandParam& param, std::string_view text) {
    for (const ParamWord& w : param.words)
        if (text == w.text) return &w;
    return nullptr;
}

// With values {0, 1}, a v of 2 gives false; with an empty list, every v gives true.
bool wordActsOn(const ParamWord& word, int32_t v) {
    return word.values.empty() || std::find(word.values.begin(), word.values.end(), v) != word.values.end();
}

bool knownEffectType(std::string_view type) {
    // A type counts as known even when every row of it has a null handler.
    return std::any_of(std::begin(CommandTable), std::end(CommandTable),
                       [&](const CommandRow& row) { return type == row.type; });
}

// Null has two meanings here, an unknown pair or an unbuilt module; findCommandRow tells them
// apart.
CommandHandler findCommand(const std::string& type, const std::string& command) {
    const CommandRow* row = findCommandRow(type, command);
    return row ? row->handler : nullptr;
}
