// The replay of loading stages 1 and 2 for the terrain commands.
#include "tools/terrain/terrain_replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "models/load3ds.h"
#include "render/random.h"
#include "render/terrain.h"
#include "resources/files.h"
#include "resources/package.h"
#include "scenes/parser.h"
#include "scenes/sections.h"
#include "textures/gen.h"
#include "textures/material.h"
#include "textures/material_pixels.h"

namespace {

constexpr const char* DefinitionFile = "scr\\scriptqr.ini";

void loadModel(const std::string& file, Scene& scene) {
    const std::string message = load3dsMessage(file, load3ds(file.c_str(), scene));
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
}

// Stage 1 as the generator and the material table see it: each texture program runs
// at its size (the generator's seed carries on from one to the next and into the
// terrains), and each material takes its place in the table under its name.
bool replayMaterials(std::string& error) {
    bool ok = true;
    forEachMaterialLine(DefinitionFile, [&](const std::string&, const std::vector<std::string>& values) {
        // After a failure, the remaining lines still arrive here and return at once.
        if (!ok) return;  // the first bad value ends the replay
        float alpha = 0;
        // Alpha is checked first, so a bad alpha stops the replay before that line's texture
        // program runs.
        if (!tryParseFloatValue(values[6], alpha)) {
            error = "\"" + values[6] + "\" is an invalid float";
            ok = false;
            return;
        }
        Material m;
        m.name = values[0].substr(0, MaterialNameMax);
        const std::string& source = values[1];
        const std::string& size = values[2];
        if (source.find(".TEX") != std::string::npos) {
            int32_t n = 0;
            if (!tryParseIntValue(size, n)) {
                error = "\"" + size + "\" is an invalid integer";
                ok = false;
                return;
            }
            // The program runs only when genSetSize accepts the size, but genRelease runs either
            // way.
            if (genSetSize(n, n)) genRunTexFile(source.c_str());
            genRelease();
        }
        m.hasAlpha = materialIsMasked(values) || alphaByte(alpha) < 255;
        // Materials without a texture program are listed too, which keeps table positions in file
        // order.
        MaterialList.push_back(std::move(m));
    });
    return ok;
}

}  // namespace

TerrainReplay replayTerrains(const std::string& name) {
    TerrainReplay replay;
    // Clearing the lists and resetting the random generators makes every call start from the same
    // state, so repeated calls build the same terrains.
    MaterialList.clear();
    SceneList.clear();
    TerrainList.clear();
    TerrainOwnedScenes.clear();
    resetRandomGenerators();
    // A bad material returns before any scene section is parsed, leaving terrain at -1.
    if (!replayMaterials(replay.error)) {
        replay.ok = false;
        return replay;
    }
    MemFile file;
    LoadFile(file, DefinitionFile);
    SceneSectionInput input;
    // The parse always sees a 640x480 window, whatever window lod is given.
    input.windowWidth = 640;
    input.windowHeight = 480;
    input.services.loadModel = loadModel;
    // Nothing after the terrain changes it.
    input.stopAfterTerrain = name;
    SceneParseResult result = parseSceneSectionsFrom(file, input);
    CloseFile(file);
    replay.ok = result.ok;
    replay.error = result.error;
    // The argument is compared in its recordName form, and the first match wins.
    const std::string wanted = recordName(name);
    for (size_t i = 0; i < TerrainList.size() && replay.terrain < 0; ++i)
        if (TerrainList[i].name == wanted) replay.terrain = int32_t(i);
    return replay;
}

int terrainUsage(const std::string& message) {
    std::fprintf(stderr, "terrain: %s\nusage: gltolv-tool terrain maps [DIR] NAME OUTPREFIX\n"
                 "       gltolv-tool terrain lod [DIR] NAME --eye X,Y,Z --target X,Y,Z [--window WxH]\n", message.c_str());
    return 2;
}

const LodTerrain* buildNamedTerrain(const std::string& dir, const std::string& name, int& status) {
    status = 0;
    struct stat st;
    // chdir changes the working directory for the whole process, so the package and every relative
    // path after this resolve inside dir.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || chdir(dir.c_str()) != 0) {
        status = terrainUsage(dir + " is not a directory");
        return nullptr;
    }
    OpenPackage("quoril.dat");
    TerrainReplay replay = replayTerrains(name);
    // A terrain found before a parse error is still returned; the error is printed only when no
    // terrain came out.
    if (replay.terrain < 0) {
        if (!replay.ok)
            std::fprintf(stderr, "terrain: scr\\scriptqr.ini: %s; the player stops loading there\n",
                         replay.error.c_str());
        std::fprintf(stderr, "terrain: no terrain named \"%s\" is built", name.c_str());
        if (!TerrainList.empty()) {
            std::fprintf(stderr, "; there are");
            for (const LodTerrain& t : TerrainList) std::fprintf(stderr, " \"%s\"", t.name.c_str());
        }
        std::fprintf(stderr, "\n");
        status = 1;
        return nullptr;
    }
    // The pointer is into TerrainList and stays usable only until the list is cleared or refilled,
    // as another replayTerrains does.
    return &TerrainList[size_t(replay.terrain)];
}
