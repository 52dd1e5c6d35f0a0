// Loading up to the scenes and writing them out as JSON.
#include "app/dump_scenes.h"

#include <cstdio>
#include <fstream>

#include "app/loading.h"
#include "app/shell.h"
#include "render/scene.h"
#include "scenes/scene_json.h"

int dumpScenesAfterLoading(const std::string& path) {
    // Stage 2 reads the scene sections; later stages (sprites, timeline, music) add nothing to them.
    while (LoadStage <= 2) loadingStep();
    const std::string json = scenesToJson(SceneList);
    if (path == "-") {
        std::fputs(json.c_str(), stdout);
        return 0;
    }
    std::ofstream out(path, std::ios::binary);
    out << json;
    out.close();
    if (!out) {
        std::fprintf(stderr, "gltolv: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}
