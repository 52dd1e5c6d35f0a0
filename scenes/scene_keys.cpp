// The scene sections' key table.
#include "scenes/scene_keys.h"

#include <algorithm>

#include "scenes/parser.h"

namespace {

using P = SceneParser;

// One row per key; within a section, in the order the sections' documentation lists them.
const SceneKeyRow SceneKeyTable[] = {
    {"3DS", "SCENENAME", 1, 1, &P::sceneName},
    {"3DS", "LODTERRAIN", 1, 1, &P::sceneTerrain},
    {"3DS", "AMBIENT", 0, 3, &P::sceneAmbient},  // three values, or none to turn it off
    {"3DS", "SHADOW", 1, 1, &P::sceneShadow},
    {"3DS", "ADDSHADOW", 1, 1, &P::sceneAddShadow},
    {"3DS", "SHADOWSTRENGTH", 1, 1, &P::sceneShadowStrength},
    {"3DS", "FOG", 6, 6, &P::sceneFog},
    {"3DS", "MORPH", 1, 4, &P::sceneMorph},
    {"3DS", "PARSYS", 22, 22, &P::sceneParticleSystems},

    {"OBJS", "CURRENTOBJ", 1, 1, &P::objectPattern},
    {"OBJS", "SURFACE", 10, 10, &P::objectSurface},
    {"OBJS", "SHADOW", 1, 1, &P::objectShadow},
    {"OBJS", "COPY", 2, 7, &P::objectCopy},
    {"OBJS", "BLENDFUNC", 2, 2, &P::objectBlendFunc},
    {"OBJS", "FLEX", 1, 11, &P::objectFlex},
    {"OBJS", "TOON", 3, 5, &P::objectToon},
    {"OBJS", "TEXTUREMAP", 0, 4, &P::objectTextureMap},  // none turns texturing off
    {"OBJS", "REFRACTMAP", 2, 3, &P::objectRefractMap},
    {"OBJS", "FURMAP", 8, 9, &P::objectFurMap},
    {"OBJS", "GLOSSMAP", 1, 2, &P::objectGlossMap},
    {"OBJS", "BUMPMAP", 2, 3, &P::objectBumpMap},
    {"OBJS", "ENVMAP", 1, 8, &P::objectEnvMap},
    {"OBJS", "SILHOUETTE", 1, 2, &P::objectSilhouette},
    {"OBJS", "VERTEXFX", 1, 1, &P::objectVertexFx},

    {"LIGHTS", "CURRENTLIGHT", 1, 1, &P::lightPattern},
    {"LIGHTS", "TEXTUREMAP", 2, 2, &P::lightTextureMap},
    {"LIGHTS", "SIZE", 1, 1, &P::lightSize},
    {"LIGHTS", "PULSATE", 3, 3, &P::lightPulsate},

    {"LODTERRAIN", "PARAM", 14, 16, &P::terrainParam},
};

}  // namespace

std::span<const SceneKeyRow> sceneKeyTable() { return SceneKeyTable; }

const SceneKeyRow* findSceneKey(std::string_view section, std::string_view key) {
    for (const SceneKeyRow& row : SceneKeyTable)
        if (section == row.section && key == row.key) return &row;
    return nullptr;
}

bool isSceneSection(std::string_view section) {
    return std::any_of(std::begin(SceneKeyTable), std::end(SceneKeyTable),
                       [&](const SceneKeyRow& row) { return section == row.section; });
}
