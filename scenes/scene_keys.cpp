// The scene sections' key table.
#include "scenes/scene_keys.h"

#include <algorithm>

#include "scenes/parser.h"

namespace {

using P = SceneParser;
using K = SceneValueKind;
// One-letter aliases for the value kinds, so the tables below fit on a few lines each.
constexpr K N = K::Number, I = K::Integer, F = K::Flag, W = K::Word, M = K::Material, File = K::File,
            Name = K::Name;

// The words a Word value accepts. They are the words that textureMode, sourceFactor and
// destinationFactor in sections.cpp turn into GL constants.
constexpr const char* Modes[] = {"MODULATE", "REPLACE"};
constexpr const char* SourceFactors[] = {"SRCA", "DSTC", "ONE"};
constexpr const char* BlendDestinations[] = {"ONE", "SRCC", "ONEM"};
// TOON's destination omits ONEM.
constexpr const char* ToonDestinations[] = {"ONE", "SRCC"};
constexpr const char* Linear[] = {"LINEAR"};

// Each array lists a key's values in order; its labels name the values in messages about bad
// numbers (valueName in sections.cpp).
constexpr SceneValue SceneName[] = {{"model", File}};
constexpr SceneValue SceneTerrain[] = {{"terrain", Name}};
// Used by AMBIENT, whose row allows zero values; sceneAmbient ignores lines with one or two
// values.
constexpr SceneValue Colour[] = {{"colour", N}, {"colour", N}, {"colour", N}};
constexpr SceneValue OneFlag[] = {{"flag", F}};
constexpr SceneValue Strength[] = {{"strength", N}};
// sceneFog reads values 0 to 2 as the colour, 3 as the density, and 4 and 5 as the start and end
// distance.
constexpr SceneValue Fog[] = {{"colour", N},  {"colour", N},   {"colour", N},
                              {"density", N}, {"distance", N}, {"distance", N}};
// MORPH needs only the frame count; sceneMorph reads the scale only when all four values are
// there, otherwise it uses 1, 1, 1.
constexpr SceneValue Morph[] = {{"frames", I}, {"scale", N}, {"scale", N}, {"scale", N}};
// A colour component may be "?": the colour of the light the system starts at.
constexpr SceneValue ParticleSystems[] = {
    {"light pattern", Name}, {"material", M},   {"colour", N},          {"colour", N},
    {"colour", N},           {"position", N},   {"position", N},        {"position", N},
    {"velocity", N},         {"velocity", N},   {"velocity", N},        {"gravity", N},
    {"gravity", N},          {"gravity", N},    {"count", I},           {"lifetime", I},
    {"random lifetime", I},  {"size", N},       {"random position", N}, {"random velocity", N},
    {"flag", F},             {"flag", F}};

// Shared by CURRENTOBJ and CURRENTLIGHT: the name pattern that the following keys of the section
// apply to.
constexpr SceneValue Pattern[] = {{"pattern", Name}};
// SURFACE takes exactly ten numbers (least and most are both 10).
constexpr SceneValue Surface[] = {{"surface", N}, {"surface", N}, {"surface", N}, {"surface", N}, {"surface", N},
                                  {"surface", N}, {"surface", N}, {"surface", N}, {"surface", N}, {"surface", N}};
// Pairs of count and spacing for x, y and z, then the texture scale.
constexpr SceneValue Copy[] = {{"copy", N}, {"copy", N}, {"copy", N}, {"copy", N},
                               {"copy", N}, {"copy", N}, {"copy", N}};
// The source and destination words are looked up in separate lists, so ONE is valid in both
// positions.
constexpr SceneValue BlendFunc[] = {{"source", W, SourceFactors}, {"destination", W, BlendDestinations}};
// The short form is one collision word: BBOX, VERTEX or NONE.
constexpr SceneValue Flex[] = {{"flex", N}, {"flex", N}, {"flex", N}, {"flex", N}, {"flex", N},        {"flex", N},
                               {"flex", N}, {"flex", N}, {"flex", N}, {"flex", N}, {"subdivisions", I}};
constexpr SceneValue Toon[] = {{"colour", N},
                               {"colour", N},
                               {"colour", N},
                               {"source", W, SourceFactors},
                               {"destination", W, ToonDestinations}};
// The scale pair is for textures grabbed from the screen.
constexpr SceneValue TextureMap[] = {{"material", M}, {"texture mode", W, Modes}, {"scale", N}, {"scale", N}};
constexpr SceneValue RefractMap[] = {{"material", M}, {"offset", N}, {"texture mode", W, Modes}};
// Seven fur numbers, then an optional texture mode: FURMAP's row takes 8 or 9 values.
constexpr SceneValue FurMap[] = {{"material", M}, {"fur", N}, {"fur", N}, {"fur", N},
                                 {"fur", N},      {"fur", N}, {"fur", N}, {"fur", N},
                                 {"texture mode", W, Modes}};
constexpr SceneValue GlossMap[] = {{"material", M}, {"texture mode", W, Modes}};
// Two materials and an optional bump picture: BUMPMAP's row takes 2 or 3 values.
constexpr SceneValue BumpMap[] = {{"material", M}, {"material", M}, {"bump picture", File}};
constexpr SceneValue EnvMap[] = {{"material", M}, {"planes", W, Linear}, {"plane", N}, {"plane", N},
                                 {"plane", N},    {"plane", N},          {"plane", N}, {"plane", N}};
// The width is required and the flag is optional (least 1, most 2).
constexpr SceneValue Silhouette[] = {{"width", I}, {"flag", F}};
constexpr SceneValue VertexFx[] = {{"frames", I}};

// lightTextureMap matches both names against every material, and the last material with a given
// name wins.
constexpr SceneValue LightMaps[] = {{"material", M}, {"material", M}};  // streak, glow
constexpr SceneValue Size[] = {{"size", N}};
// lightPulsate uses the first value as the frequency, multiplies the second by a counter to get
// each light's phase, and uses the third as the amplitude.
constexpr SceneValue Pulsate[] = {{"pulse", N}, {"pulse", N}, {"pulse", N}};

// Value 4 may name a .TEX program instead, value 10 a material (then values 5-8 are
// not read), value 15 a .3DS model; the placement shift is read with a model only.
constexpr SceneValue TerrainParam[] = {
    {"name", Name},      {"width", I},           {"height", I},        {"height strength", N},
    {"colour", N},       {"colour", N},          {"colour", N},        {"noise strength", N},
    {"detail level", I}, {"opacity", N},         {"size", N},          {"size", N},
    {"size", N},         {"placement shift", I}, {"mode or model", W, Modes}, {"model", File}};

// One row per key; within a section, in the order the sections' documentation lists them.
const SceneKeyRow SceneKeyTable[] = {
    {"3DS", "SCENENAME", 1, 1, &P::sceneName, SceneName},
    {"3DS", "LODTERRAIN", 1, 1, &P::sceneTerrain, SceneTerrain},
    {"3DS", "AMBIENT", 0, 3, &P::sceneAmbient, Colour},  // three values, or none to turn it off
    {"3DS", "SHADOW", 1, 1, &P::sceneShadow, OneFlag},
    {"3DS", "ADDSHADOW", 1, 1, &P::sceneAddShadow, OneFlag},
    {"3DS", "SHADOWSTRENGTH", 1, 1, &P::sceneShadowStrength, Strength},
    {"3DS", "FOG", 6, 6, &P::sceneFog, Fog},
    {"3DS", "MORPH", 1, 4, &P::sceneMorph, Morph},
    {"3DS", "PARSYS", 22, 22, &P::sceneParticleSystems, ParticleSystems},

    {"OBJS", "CURRENTOBJ", 1, 1, &P::objectPattern, Pattern},
    {"OBJS", "SURFACE", 10, 10, &P::objectSurface, Surface},
    {"OBJS", "SHADOW", 1, 1, &P::objectShadow, OneFlag},
    {"OBJS", "COPY", 2, 7, &P::objectCopy, Copy},
    {"OBJS", "BLENDFUNC", 2, 2, &P::objectBlendFunc, BlendFunc},
    {"OBJS", "FLEX", 1, 11, &P::objectFlex, Flex},
    {"OBJS", "TOON", 3, 5, &P::objectToon, Toon},
    {"OBJS", "TEXTUREMAP", 0, 4, &P::objectTextureMap, TextureMap},  // none turns texturing off
    {"OBJS", "REFRACTMAP", 2, 3, &P::objectRefractMap, RefractMap},
    {"OBJS", "FURMAP", 8, 9, &P::objectFurMap, FurMap},
    {"OBJS", "GLOSSMAP", 1, 2, &P::objectGlossMap, GlossMap},
    {"OBJS", "BUMPMAP", 2, 3, &P::objectBumpMap, BumpMap},
    {"OBJS", "ENVMAP", 1, 8, &P::objectEnvMap, EnvMap},
    {"OBJS", "SILHOUETTE", 1, 2, &P::objectSilhouette, Silhouette},
    {"OBJS", "VERTEXFX", 1, 1, &P::objectVertexFx, VertexFx},

    {"LIGHTS", "CURRENTLIGHT", 1, 1, &P::lightPattern, Pattern},
    {"LIGHTS", "TEXTUREMAP", 2, 2, &P::lightTextureMap, LightMaps},
    {"LIGHTS", "SIZE", 1, 1, &P::lightSize, Size},
    {"LIGHTS", "PULSATE", 3, 3, &P::lightPulsate, Pulsate},

    {"LODTERRAIN", "PARAM", 14, 16, &P::terrainParam, TerrainParam},
};

}  // namespace

// The span covers the static table, so it stays valid for the whole run.
std::span<const SceneKeyRow> sceneKeyTable() { return SceneKeyTable; }

// A linear, case-sensitive scan that returns the first match. A key such as SHADOW exists in both
// 3DS and OBJS as separate rows, so the section must match as well. The returned pointer points
// into the static table.
const SceneKeyRow* findSceneKey(std::string_view section, std::string_view key) {
    for (const SceneKeyRow& row : SceneKeyTable)
        if (section == row.section && key == row.key) return &row;
    return nullptr;
}

// Case-sensitive: "OBJS" is a scene section but "objs" is not.
bool isSceneSection(std::string_view section) {
    return std::any_of(std::begin(SceneKeyTable), std::end(SceneKeyTable),
                       [&](const SceneKeyRow& row) { return section == row.section; });
}
