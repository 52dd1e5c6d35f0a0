// gltolv-tool terrain: builds a production's terrains without a display and shows
// what the set-up made of them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "resources/data_folder.h"
#include "render/scene.h"
#include "render/terrain.h"
#include "tools/commands.h"
#include "tools/common/file_io.h"
#include "tools/terrain/terrain_lod.h"
#include "tools/terrain/terrain_replay.h"

namespace {

// A binary greymap, rows from y = 0 down, one byte per cell as the map holds it.
bool writePgm(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& cells) {
    // The header is the binary greymap form: magic, width and height, a maximum of 255, then the
    // raw bytes. Cells must hold exactly w * h bytes in row order for the picture to match its
    // header.
    std::string header = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.insert(bytes.end(), cells.begin(), cells.end());
    return writeWholeFile(path, bytes);
}

// With two arguments they are NAME and OUTPREFIX. With three, the first is the production folder.
// NAME is always the second to last argument and OUTPREFIX the last.
int mapsCommand(const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3) return terrainUsage("maps takes [DIR] NAME OUTPREFIX");
    const std::string dir = args.size() == 3 ? args[0] : defaultProductionFolder();
    const std::string& name = args[args.size() - 2];
    // Output paths are taken from where the command was started.
    std::error_code ec;
    const std::string prefix = std::filesystem::absolute(args.back(), ec).string();
    int status = 0;
    // On failure this returns null and sets status, and the command exits with that status
    // unchanged.
    const LodTerrain* t = buildNamedTerrain(dir, name, status);
    if (!t) return status;
    // Each entry binds a reference to one of the terrain's vectors, so nothing is copied. The
    // order here is the order the files are written and printed.
    const struct {
        const char* suffix;
        const std::vector<uint8_t>& cells;
    } maps[] = {{"-heights.pgm", t->heights}, {"-errors.pgm", t->errors}, {"-objects.pgm", t->objectMap}};
    int placed = 0;
    // A cell counts as placed when its object map byte is nonzero; for example, three nonzero
    // cells print "3 placed".
    for (uint8_t v : t->objectMap) placed += v != 0;
    const Scene& scene = SceneList[size_t(t->sceneIndex)];
    // The model object count is the scene's object list size less one, so a scene holding 5
    // entries prints 4.
    std::printf("terrain \"%s\": %d x %d cells, detail level %d, scene %d with %d model objects, %d placed\n",
                t->name.c_str(), t->width, t->height, t->detailLevel, t->sceneIndex, int(scene.objects.size()) - 1,
                placed);
    for (const auto& m : maps) {
        const std::string path = prefix + m.suffix;
        // The first write that fails stops the loop with exit 1. Files already written stay on
        // disk.
        if (!writePgm(path, t->width, t->height, m.cells)) {
            std::fprintf(stderr, "terrain: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}

int runTerrain(const std::vector<std::string>& args) {
    if (args.empty()) return terrainUsage("which subcommand?");
    // The subcommand word is dropped, so each handler sees only its own arguments.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "maps") return mapsCommand(rest);
    if (args[0] == "lod") return terrainLodCommand(rest);
    return terrainUsage("unknown subcommand " + args[0]);
}

}  // namespace

const ToolCommand TerrainCommand = {
    "terrain",
    "terrain maps [DIR] NAME OUTPREFIX\n"
    "  builds the production's terrains up to NAME as loading does (no display needed) and writes\n"
    "  NAME's height, error and object maps to OUTPREFIX-heights.pgm, -errors.pgm, -objects.pgm\n"
    "terrain lod [DIR] NAME --eye X,Y,Z --target X,Y,Z [--window WxH]\n"
    "  builds the terrain likewise, refines and emits it for that camera with the player's projection\n"
    "  (window 640x480 unless given) and prints JSON: leaves, refined and culled nodes, vertices,\n"
    "  faces, T-junctions and the instances (object, name, angle, position)",
    runTerrain};
