// RENDER draws the scenes its NAME matches except a terrain's own, which only the
// terrain drawing shows (through the scene that names it).
#include <GL/gl.h>

#include "core/graphics.h"
#include "render/stats.h"
#include "script_builders.h"
#include "terrain_fixture.h"
#include "timeline/command_table.h"
#include "timeline/script.h"

using namespace terraintest;

namespace {

uint32_t objectsRendered(const char* name) {
    TimelineScript script;
    script.endFrame = 1000;
    script.tracks = {trackOn(0, 0, 100, {effect("SCENE3D", "RENDER", {txt("NAME", name)})})};
    EffectCall call;
    call.timeline = &script;
    call.track = &script.tracks[0];
    call.effect = &script.tracks[0].effects[0];
    call.localTime = 10;
    call.previousLocalTime = 9;
    CommandHandler h = findCommand("SCENE3D", "RENDER");
    EXPECT_NE(h, nullptr);
    objectsDrawn = 0;
    if (h) h(call);
    return objectsDrawn;
}

}  // namespace

TEST(TerrainScenes, RenderSkipsTheScenesTerrainsOwn) {
    ensureGlWindow(64, 64);
    detectCapabilities();
    freshState();
    models().clear();
    models()["TREES.3DS"] = modelOf({"OAK", "PINE", "FIR"});
    models()["HILLSIDE.3DS"] = modelOf({"HOUSE"});
    ParseRun run = parse(param("HILLS,16,16,8,1,1,1,0,2,1,10,10,2,0,TREES.3DS") +
                         param("BAD,12,16,8,1,1,1,0,2,1,10,10,2,0,TREES.3DS") +
                         "[3DS]\nSCENENAME=HILLSIDE.3DS\nLODTERRAIN=HILLS\n");
    ASSERT_TRUE(run.result.ok) << run.result.error;
    ASSERT_EQ(SceneList.size(), 3u);
    EXPECT_EQ(TerrainOwnedScenes, (std::vector<int32_t>{0, 1}));
    // No camera looks at these boxes: every object is drawn without the view test.
    for (Scene& s : SceneList)
        for (Object& o : s.objects) o.derived.frustumTest = false;
    EXPECT_EQ(objectsRendered("HILLS"), 1u);  // HILLSIDE's house only
    EXPECT_EQ(objectsRendered("BAD"), 0u);
    // The same scenes drawn as ordinary ones show the model objects.
    TerrainOwnedScenes.clear();
    EXPECT_GT(objectsRendered("HILLS"), 1u);
}
