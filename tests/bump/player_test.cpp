// The real player draws a bumped and a refracting box in a snapshot under every
// capability set the --without-extension option can leave the bump forms with.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include "bump_fixture.h"
#include "platform/png_io.h"

namespace bumptest {
namespace {

// Single quotes keep the temporary directory's path in one piece in the shell commands built
// below.
std::string quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// The ball box sits left of the origin and the glass box right of it, and the camera looks from
// negative y, so the ball lands in the snapshot's left half and the glass in its right half.
const char* Model = R"(
mesh Ball
  box size 2 2 2 at -1.2 0 0
mesh Glass
  box size 1.5 1.5 1.5 at 1.4 -1 0
camera Eye
  position 0 -8 2
  target 0 0 0
light Sun
  position 3 -6 5
  colour 1 1 1
)";

// CRLF lines and backslash paths; SCENENAME and the two TEX paths match the files staged below.
// Both objects take the NORMALS and INVERSE pair, and GLASS also refracts with offset 0.05.
const char* Definition =
    "[MATERIALS]\r\n"
    "PARAM=NORMALS,TEX\\NORMALS.TEX,64,RGB,NORMAL,REPEAT,1,0,0\r\n"
    "PARAM=INVERSE,TEX\\INVERSE.TEX,64,RGB,NORMAL,REPEAT,1,0,0\r\n"
    "PARAM=REFR,?,?,RGB,NORMAL,CLAMP,1,0,0\r\n"
    "[3DS]\r\n"
    "SCENENAME=MODELS\\BOXES.3DS\r\n"
    "[OBJS]\r\n"
    "CURRENTOBJ=BALL\r\n"
    "BUMPMAP=NORMALS,INVERSE\r\n"
    "CURRENTOBJ=GLASS\r\n"
    "BUMPMAP=NORMALS,INVERSE\r\n"
    "REFRACTMAP=REFR,0.05\r\n";

const char* Timeline = R"(
title "bump"
start 0
end 1
track "scene" {
  start 0
  length 1
  layer 0
  effect GL CLEARCOLOR { param R constant 0.2 param G constant 0.4 param B constant 0.6 param A constant 1 }
  effect GL STATE { param NAME text CLEAR  param VALUE constant 3 }
  effect SCENE3D RENDER { param NAME text BOXES }
}
)";

TEST(BumpPlayer, SnapshotsUnderEveryCapabilitySetShowTheObjects) {
    ASSERT_TRUE(ensureDisplay(1024, 768));
    const auto dir = makeTempDir("bump-player");
    const auto stage = dir / "stage";
    // These subdirectories are where the steps below write the scene, model and textures.
    for (const char* sub : {"scr", "models", "tex"}) std::filesystem::create_directories(stage / sub);
    std::ofstream(dir / "boxes.model") << Model;
    std::ofstream(dir / "timeline.tls") << Timeline;
    std::ofstream(dir / "normals.txt") << "list 4\nfill dst=4 r=150 g=128 b=230\n";
    // The inverse is 255 minus the normal fill per channel: 255 - 150 = 105, 255 - 128 = 127, 255
    // - 230 = 25.
    std::ofstream(dir / "inverse.txt") << "list 4\nfill dst=4 r=105 g=127 b=25\n";
    std::ofstream(stage / "scr" / "scriptqr.ini", std::ios::binary) << Definition;
    const std::string tool = GLTOLV_TOOL;
    std::string out;
    // Every step must exit with 0. Packing comes last so that it packs the finished stage.
    for (auto [cmd, msg] :
         {std::pair{tool + " model " + quote(dir / "boxes.model") + " " + quote(stage / "models" / "boxes.3ds"),
                    "model"},
          {tool + " tex compile " + quote(dir / "normals.txt") + " " + quote(stage / "tex" / "NORMALS.TEX"), "tex"},
          {tool + " tex compile " + quote(dir / "inverse.txt") + " " + quote(stage / "tex" / "INVERSE.TEX"), "tex"},
          {tool + " sqp compile " + quote(dir / "timeline.tls") + " " + quote(stage / "scr" / "script.sqp"), "sqp"},
          {tool + " pack " + quote(dir / "quoril.dat") + " " + quote(stage), "pack"}})
        ASSERT_EQ(runCommand(cmd, &out), 0) << msg << ": " << out;
    ASSERT_TRUE(writeSineMp3((dir / "quoril.mp3").string(), 2.0, 0, 0));

    for (const CapSet& set : capSets()) {
        std::string options;
        // Each extension the set leaves out becomes its own --without-extension option.
        for (const char* name : set.without) options += std::string(" --without-extension ") + name;
        const std::string shot = "shot.png";
        // Removing the old shot keeps a failed run from reading the previous set's picture.
        std::filesystem::remove(dir / shot);
        ASSERT_EQ(runCommand("cd " + quote(dir) + " && GLTOLV_NO_DIALOGS=1 timeout 60 " + GLTOLV_PLAYER +
                                 " --window 320x240" + options + " --snapshot 30 " + shot,
                             &out),
                  0)
            << set.name << ": " << out;
        EXPECT_EQ(out.find("GL error"), std::string::npos) << set.name << ": " << out;
        int w = 0, h = 0;
        std::vector<uint8_t> px;
        std::string error;
        ASSERT_TRUE(readPng((dir / shot).string(), 3, w, h, px, error)) << set.name << ": " << error;
        // Left half: the bumped box; right half: the refracting one, which shows
        // the clear colour behind it changed by its passes.
        const uint8_t* corner = px.data();
        for (auto [x0, x1, what] : {std::tuple{0, w / 2, "bumped"}, {w / 2, w, "refracting"}}) {
            int drawn = 0;
            for (int y = 0; y < h; ++y)
                for (int x = x0; x < x1; ++x) {
                    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
                    // A pixel counts as drawn when its channel differences from the background add
                    // up to more than 20.
                    drawn += std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) + std::abs(p[2] - corner[2]) > 20;
                }
            // Each half needs more drawn pixels than a fiftieth of the whole shot: more than 1536
            // for 320 x 240.
            EXPECT_GT(drawn, w * h / 50) << set.name << ": the " << what << " box is missing";
        }
    }
}

}  // namespace
}  // namespace bumptest
