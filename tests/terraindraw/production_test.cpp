// Terrains of a small production end to end: `gltolv-tool terrain lod` on a built
// terrain, and the player's snapshot of a scene showing one, whose drawn faces the
// tool predicts from the same camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/display.h"
#include "platform/png_io.h"
#include "test_production.h"
#include "test_support.h"

namespace {

const char* ViewModel = R"(
camera Eye
  position 0 -18 5
  target 0 0 0
)";

// Three small objects for the terrain to scatter.
const char* TreeModel = R"(
mesh Fir
  cylinder radius 0.3 height 1.2 segments 10 at 0 0 0.6
mesh Oak
  sphere radius 0.4 segments 10 rings 10 at 0 0 0.5
mesh Rock
  box size 0.5 0.5 0.3 at 0 0 0.15
)";

// BARE has no model; WOODS scatters the trees over rough nodes (s = 2). FIRST takes
// the run-time generator's first draw, 0: noise seeded with 0 on a fresh generator
// is all 0, so the first terrain of a file with no earlier draws is flat and black.
const char* Definition =
    "[MATERIALS]\r\n"
    "[LODTERRAIN]\r\n"
    "PARAM=FIRST,8,8,1,1,1,1,0,0,1,4,4,1,0\r\n"
    "PARAM=BARE,64,64,8,0.8,1.6,0.6,0,2,1,40,40,4,0\r\n"
    "PARAM=WOODS,64,64,8,0.4,0.8,0.3,0,2,1,40,40,4,2,MODELS\\TREES.3DS\r\n"
    "[3DS]\r\n"
    "SCENENAME=MODELS\\VIEW.3DS\r\n"
    "LODTERRAIN=BARE\r\n";

const char* Timeline = R"(
title "terrain"
start 0
end 1
track "scene" {
  start 0
  length 1
  layer 0
  effect GL STATE { param NAME text CLEAR  param VALUE constant 3 }
  effect SCENE3D RENDER { param NAME text VIEW }
}
)";

// Prints the listed values of a JSON file, one per line.
const char* Reader = R"(
import json, sys
d = json.load(open(sys.argv[1]))
for k in sys.argv[2:]:
    v = d
    for part in k.split("."):
        v = v[int(part)] if isinstance(v, list) else v[part]
    print(json.dumps(v))
)";

class TerrainProduction : public ::testing::Test {
protected:
    static inline std::filesystem::path dir;
    static void SetUpTestSuite() {
        dir = makeTempDir("terrain-production");
        ASSERT_EQ(buildTestProduction(dir, {{"view", ViewModel}, {"trees", TreeModel}}, Timeline, Definition, 2.0), "");
        std::ofstream(dir / "read.py") << Reader;
    }

    // Runs `terrain lod` on the production into lod.json; returns the exit status.
    static int lod(const std::string& args, std::string* out) {
        return runCommand(std::string(GLTOLV_TOOL) + " terrain lod " + shellQuote(dir) + " " + args + " > " +
                              shellQuote(dir / "lod.json") + " 2> " + shellQuote(dir / "lod.err") + "; s=$?; cat " +
                              shellQuote(dir / "lod.err") + "; exit $s",
                          out);
    }
    static std::string read(const std::string& file, const std::string& keys) {
        std::string out;
        EXPECT_EQ(runCommand("python3 " + shellQuote(dir / "read.py") + " " + shellQuote(dir / file) + " " + keys, &out), 0)
            << out;
        return out;
    }
};

TEST_F(TerrainProduction, LodReportsOneFrameOfATerrain) {
    std::string out;
    // Far above: the root alone, eight triangles, no instances.
    ASSERT_EQ(lod("WOODS --eye 0,-400,600 --target 0,0,0", &out), 0) << out;
    EXPECT_EQ(read("lod.json", "terrain width leaves refined culled vertices faces tJunctions instances window"),
              "\"WOODS\"\n64\n1\n0\n0\n9\n8\n0\n[]\n[640, 480]\n");

    // Close by: many leaves, fans of four to eight faces, and the trees of the
    // refined nodes, each one of the three model objects.
    ASSERT_EQ(lod("WOODS --eye 0,-18,5 --target 0,0,0 --window 320x240", &out), 0) << out;
    const char* check = R"(
import json, sys
d = json.load(open(sys.argv[1]))
names = {0: "Fir", 1: "Oak", 2: "Rock"}
print(d["leaves"] > 20, d["refined"] > 5, d["vertices"] == 9 * d["leaves"],
      4 * d["leaves"] <= d["faces"] <= 8 * d["leaves"], d["window"] == [320, 240],
      len(d["instances"]) > 0, all(names[i["object"]] == i["name"] for i in d["instances"]),
      all(-20 <= i["position"][0] <= 20 and -20 <= i["position"][1] <= 20 and 0 <= i["position"][2] <= 4
          for i in d["instances"]))
)";
    std::ofstream(dir / "check.py") << check;
    ASSERT_EQ(runCommand("python3 " + shellQuote(dir / "check.py") + " " + shellQuote(dir / "lod.json"), &out), 0) << out;
    EXPECT_EQ(out, "True True True True True True True True\n");
}

TEST_F(TerrainProduction, LodRefusesBadArguments) {
    struct Case {
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"WOODS --eye 0,-18 --target 0,0,0", 2, "--eye wants X,Y,Z"},
        {"WOODS --eye 0,-18,5 --target 0,0,x", 2, "--target wants X,Y,Z"},
        {"WOODS --eye 0,-18,5", 2, "needs --eye and --target"},
        {"WOODS --eye 0,0,5 --target 0,0,5", 2, "one point"},
        {"WOODS --eye 0,0,9 --target 0,0,0", 2, "straight up or down"},
        {"WOODS --eye 0,-18,5 --target 0,0,0 --window 0x240", 2, "--window wants WxH"},
        {"WOODS --eye 0,-18,5 --target 0,0,0 --window", 2, "--window needs a value"},
        {"WOODS --eye 0,-18,5 --target 0,0,0 --fast", 2, "unknown option --fast"},
        {"NOWHERE --eye 0,-18,5 --target 0,0,0", 1, "no terrain named \"NOWHERE\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string out;
        EXPECT_EQ(lod(c.args, &out), c.status);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
}

TEST_F(TerrainProduction, SnapshotShowsGroundWhereTheCameraLooks) {
    ASSERT_TRUE(ensureDisplay(1024, 768));
    std::string out;
    ASSERT_EQ(runCommand("cd " + shellQuote(dir) + " && GLTOLV_NO_DIALOGS=1 timeout 60 " + GLTOLV_PLAYER +
                             " --window 320x240 --snapshot 10 shot.png --stats stats.json",
                         &out),
              0)
        << out;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    std::string error;
    ASSERT_TRUE(readPng((dir / "shot.png").string(), 3, w, h, px, error)) << error;
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 240);
    auto green = [&](int x, int yFromTop) { return px[size_t(yFromTop * w + x) * 3 + 1]; };
    // The ground fills the lower half; above the far hills is the cleared black.
    int ground = 0;
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x) ground += green(x, y) > 4;
    EXPECT_GT(ground, w * (h / 2) * 9 / 10);
    int sky = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < w; ++x) sky += green(x, y) > 0;
    EXPECT_EQ(sky, 0);

    // The player drew exactly the mesh the tool builds from the same camera.
    ASSERT_EQ(lod("BARE --eye 0,-18,5 --target 0,0,0 --window 320x240", &out), 0) << out;
    const std::string faces = read("lod.json", "faces"), vertices = read("lod.json", "vertices");
    EXPECT_EQ(read("stats.json", "objectsDrawn polygonsDrawn"), "1\n" + faces);
    // The scene after FIRST, BARE and WOODS shows BARE's mesh of that frame.
    EXPECT_EQ(read("stats.json", "scenes.3.terrain.name scenes.3.terrain.faces scenes.3.terrain.vertices "
                                 "scenes.3.terrain.instances scenes.0.terrain"),
              "\"BARE\"\n" + faces + vertices + "0\nnull\n");
}

}  // namespace
