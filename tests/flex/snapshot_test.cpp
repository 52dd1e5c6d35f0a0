// gltolv --snapshot with --stats on a production with a furry soft body dropped on a
// furry floor: the JSON shows the body's points and step, and both objects' shells.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/display.h"
#include "test_production.h"
#include "test_support.h"

namespace {

const char* Model = R"(
mesh Blob
  box size 1 1 1 at 0 0 1.5
mesh Floor
  box size 6 6 0.5 at 0 0 -0.25
camera Eye
  position 0 -8 3
  target 0 0 1
light Sun
  position 0 -3 5
  colour 1 1 1
)";

// The blob: stiffness 60, edge damping 0.5, bounce 1.5, mass 1, damping 0.1,
// gravity down, radius 0.1, tension 0.8, 5 points per curve; 20 fur layers with a
// laxity of 30 make a ring of 10 snapshots. The floor has 4 layers of rigid fur.
const char* Definition =
    "[MATERIALS]\r\n"
    "[3DS]\r\n"
    "SCENENAME=MODELS\\BLOB.3DS\r\n"
    "[OBJS]\r\n"
    "CURRENTOBJ=Blob\r\n"
    "FLEX=60,0.5,1.5,1,0.1,0,0,-10,0.1,0.8,5\r\n"
    "FURMAP=NOTEX,20,0.1,0.2,30,0,0,-1\r\n"
    "CURRENTOBJ=Floor\r\n"
    "FURMAP=NOTEX,4,0.05,0.5,10,0,0,0\r\n";

const char* Timeline = R"(
title "soft"
start 0
end 1
track "scene" {
  start 0
  length 1
  layer 0
  effect GL STATE { param NAME text CLEAR  param VALUE constant 3 }
  effect SCENE3D RENDER { param NAME text BLOB }
}
)";

const char* Reader = R"(
import json, math, sys
d = json.load(open(sys.argv[1]))
objs = {o["name"]: o for o in d["scenes"][0]["objects"]}
blob, floor = objs["Blob"], objs["Floor"]
f = blob["flex"]
# Falling for 0.1 s against a damping of 0.1 per unit mass: g / c (t - (1 - exp(-c t)) / c).
drop = 10 / 0.1 * (0.1 - (1 - math.exp(-0.01)) / 0.1)
def shells(o, layers):
    return min(50, round(o["screenFactor"] * layers))
for v in ["flex" in floor, 1 <= f["attempts"] <= 100, f["contacts"], f["gaveUp"],
          [round(x, 3) for x in f["pointsMin"][:2]], [round(x, 3) for x in f["pointsMax"][:2]],
          abs(f["pointsMin"][2] - (1 - drop)) < 1e-4, abs(f["pointsMax"][2] - (2 - drop)) < 1e-4,
          blob["fur"]["shellsDrawn"] == shells(blob, 20) > 0, blob["fur"]["ringIndex"], blob["fur"]["ringSize"],
          floor["fur"]["shellsDrawn"] == shells(floor, 4) > 0, floor["fur"]["ringSize"]]:
    print(json.dumps(v))
)";
}  // namespace

TEST(SoftBodySnapshot, StatsShowTheStepAndTheShells) {
    ASSERT_TRUE(ensureDisplay(1024, 768));
    auto dir = makeTempDir("soft-stats");
    ASSERT_EQ(buildTestProduction(dir, {{"blob", Model}}, Timeline, Definition, 2.0), "");
    std::ofstream(dir / "read.py") << Reader;
    std::string out;

    // Two snapshots of the same frame give the same JSON: the simulation repeats.
    for (const char* name : {"a.json", "b.json"})
        ASSERT_EQ(runCommand("cd " + shellQuote(dir) + " && GLTOLV_NO_DIALOGS=1 timeout 60 " + GLTOLV_PLAYER +
                                 " --window 320x240 --snapshot 30 shot.png --stats " + name,
                             &out),
                  0)
            << out;
    std::string a, b;
    runCommand("cat " + shellQuote(dir / "a.json"), &a);
    runCommand("cat " + shellQuote(dir / "b.json"), &b);
    EXPECT_EQ(a, b);
    ASSERT_EQ(runCommand("python3 " + shellQuote(dir / "read.py") + " " + shellQuote(dir / "a.json"), &out), 0) << out;
    // One frame of simulation (twenty steps of 0.005) from rest: the blob has fallen
    // as far as gravity takes it in 0.1 s, touching nothing, and kept its x and y.
    EXPECT_EQ(out,
              "false\n"
              "true\n"
              "0\n"
              "false\n"
              "[-0.5, -0.5]\n"
              "[0.5, 0.5]\n"
              "true\n"
              "true\n"
              "true\n"
              "1\n"   // one fur draw has advanced the ring
              "10\n"  // round(20 x 30 / 60)
              "true\n"
              "0\n");  // rigid fur has no ring
}
