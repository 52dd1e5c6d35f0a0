// gltolv --snapshot F OUT.png --stats OUT.json on a small 3D production: a box in
// front of the camera, a box behind it and a light, read back from the JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/display.h"
#include "test_production.h"
#include "test_support.h"

namespace {

const char* Model = R"(
mesh Front
  box size 2 2 2 at 0 0 0
mesh Behind
  box size 1 1 1 at 0 -20 1
camera Eye
  position 0 -8 2
  target 0 0 0
light Sun
  position 0 0 5
  colour 1 1 1
)";

const char* Definition =
    "[MATERIALS]\r\n"
    "[3DS]\r\n"
    "SCENENAME=MODELS\\BOXES.3DS\r\n";

// The scene drawn for the whole second; CAM with no matching camera changes nothing.
const char* Timeline = R"(
title "stats"
start 0
end 1
track "scene" {
  start 0
  length 1
  layer 0
  effect GL STATE { param NAME text CLEAR  param VALUE constant 3 }
  effect SCENE3D CAM { param NAME text BOXES  param CNAME text NOCAMERA  param ZSCALE constant 3 }
  effect SCENE3D RENDER { param NAME text BOXES }
}
)";

// The values the test checks, one per line, read with a JSON reader of its own.
const char* Reader = R"(
import json, sys
d = json.load(open(sys.argv[1]))
s = d["scenes"][0]
objs = {o["name"]: o for o in s["objects"]}
c = s["camera"]
for v in [d["frame"], d["objectsDrawn"], d["polygonsDrawn"] >= 12, s["activeCamera"], c["name"], c["eye"], c["target"],
          c["zScale"], abs(sum(u * u for u in c["up"]) - 1) < 1e-4,
          abs(sum(u * (t - e) for u, t, e in zip(c["up"], c["target"], c["eye"]))) < 1e-4,
          objs["Front"]["visible"], 0.25 <= objs["Front"]["screenFactor"] <= 1, len(objs["Front"]["cornerScreen"]),
          objs["Behind"]["visible"], s["lights"][0]["name"]]:
    print(json.dumps(v))
)";
}  // namespace

TEST(SnapshotStats, WritesWhatTheRendererSawOfTheSnapshot) {
    ASSERT_TRUE(ensureDisplay(1024, 768));
    auto dir = makeTempDir("snapshot-stats");
    ASSERT_EQ(buildTestProduction(dir, {{"boxes", Model}}, Timeline, Definition, 2.0), "");
    std::ofstream(dir / "read.py") << Reader;
    std::string out;

    ASSERT_EQ(runCommand("cd " + shellQuote(dir) + " && GLTOLV_NO_DIALOGS=1 timeout 60 " + GLTOLV_PLAYER +
                             " --window 320x240 --snapshot 30 shot.png --stats stats.json",
                         &out),
              0)
        << out;
    EXPECT_TRUE(std::filesystem::exists(dir / "shot.png"));
    ASSERT_EQ(runCommand("python3 " + shellQuote(dir / "read.py") + " " + shellQuote(dir / "stats.json"), &out), 0) << out;
    EXPECT_EQ(out,
              "30\n"
              "1\n"              // only the box in front is drawn
              "true\n"
              "0\n"              // CAM with no match keeps camera 0...
              "\"Eye\"\n"
              "[0, -8, 2]\n"
              "[0, 0, 0]\n"
              "1\n"              // ...and its z scale
              "true\n"           // a unit up vector
              "true\n"          // at right angles to the view
              "true\n"
              "true\n"
              "8\n"
              "false\n"          // behind the camera
              "\"Sun\"\n");

    // --stats without --snapshot is refused by name.
    EXPECT_EQ(runCommand(std::string(GLTOLV_PLAYER) + " --stats x.json", &out), 2);
    EXPECT_NE(out.find("--stats"), std::string::npos) << out;
}
