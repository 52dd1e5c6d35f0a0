// A small production of three scenes drawn by the real player: a box throwing the
// shadows of two lights on a wall, two lights with glows and flares (one of them
// behind a box), and two particle systems (one out of view). Snapshots and --stats
// are read back: darkening factors on the wall, flare intensities, particle systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/display.h"
#include "platform/png_io.h"
#include "test_production.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;


// The wall at y = 5 faces the camera; the box stands between it and two lamps.
const char* ShadeModel = R"(
mesh Wall
  v -20 5 -20
  v 20 5 -20
  v 20 5 20
  v -20 5 20
  f 0 1 2
  f 0 2 3
mesh Box
  box size 1 1 1 at 0 0 0
camera Eye
  position 0 -10 0
  target 0 0 0
light LampA
  position -1.5 -2 0
  colour 1 1 1
light LampB
  position -1.5 -2 1.2
  colour 1 1 1
)";

// Star in the open, Hidden behind a box right in front of the camera's view of it.
const char* FlareModel = R"(
mesh Shield
  box size 2 2 2 at 3 0 0
camera Eye
  position 0 -10 0
  target 0 0 0
light Star
  position -3 0 0
  colour 1 0.5 0.2
light Hidden
  position 3 4 0
  colour 0.2 0.5 1
)";

const char* PartsModel = R"(
mesh Floor
  v -5 0 -3
  v 5 0 -3
  v 5 0 -2
  v -5 0 -2
  f 0 1 2
  f 0 2 3
camera Eye
  position 0 -10 0
  target 0 0 0
light Fire
  position 0 0 0
  colour 1 0.6 0.2
)";

// AMBIENT without values turns the scene lights off: the wall draws plain white.
const char* Definition =
    "[MATERIALS]\r\n"
    "PARAM=SPOT,?,64,RGB,NORMAL,CLAMP,1,0,0\r\n"
    "[3DS]\r\n"
    "SCENENAME=MODELS\\SHADE.3DS\r\n"
    "AMBIENT\r\n"
    "SHADOW=1\r\n"
    "ADDSHADOW=1\r\n"
    "SHADOWSTRENGTH=0.5\r\n"
    "[OBJS]\r\n"
    "CURRENTOBJ=BOX\r\n"
    "SHADOW=1\r\n"
    "[LIGHTS]\r\n"
    "CURRENTLIGHT=LAMP\r\n"
    "SIZE=0\r\n"
    "[3DS]\r\n"
    "SCENENAME=MODELS\\FLARE.3DS\r\n"
    "AMBIENT\r\n"
    "[LIGHTS]\r\n"
    "CURRENTLIGHT=STAR\r\n"
    "SIZE=0.3\r\n"
    "CURRENTLIGHT=HIDDEN\r\n"
    "SIZE=0.3\r\n"
    "[3DS]\r\n"
    "SCENENAME=MODELS\\PARTS.3DS\r\n"
    "AMBIENT\r\n"
    "PARSYS=FIRE,SPOT,1,0.5,0,0,0,0,0,0.02,0,0,0,0,100,60,30,0.2,0.5,0.01,1,0\r\n"
    "PARSYS=AWAY,SPOT,1,1,1,0,-40,0,0,0.02,0,0,0,0,50,60,30,0.2,0.5,0.01,1,0\r\n"
    "[LIGHTS]\r\n"
    "CURRENTLIGHT=FIRE\r\n"
    "SIZE=0\r\n";

// One second per scene; every frame clears colour, depth and stencil first.
const char* Timeline = R"(
title "effects"
start 0
end 3
track "clear" { start 0 length 3 layer 0
  effect GL STATE { param NAME text CLEAR param VALUE constant 7 } }
track "shade" { start 0 length 1 layer 1
  effect SCENE3D RENDER { param NAME text SHADE } }
track "flare" { start 1 length 1 layer 1
  effect SCENE3D RENDER { param NAME text FLARE } }
track "parts" { start 2 length 1 layer 1
  effect SCENE3D RENDER { param NAME text PARTS } }
)";

// Prints "key value" lines of what the test checks, read with a JSON reader of its own.
const char* Reader = R"(
import json, sys
d = json.load(open(sys.argv[1]))
print("particleSystemsDrawn", d["particleSystemsDrawn"])
for s in d["scenes"]:
    n = s["name"].split("\\")[-1].split(".")[0]
    for o in s["objects"]:
        print(n + "." + o["name"] + ".visible", int(o["visible"]))
        print(n + "." + o["name"] + ".shadowLights", "".join(str(int(b)) for b in o["shadowLights"]))
        c = o["cornerScreen"][7]
        print(n + "." + o["name"] + ".corner7", c[0], c[1])
    for l in s["lights"]:
        print(n + "." + l["name"] + ".onScreen", int(l["onScreen"]))
        print(n + "." + l["name"] + ".flareIntensity", l["flareIntensity"])
        print(n + "." + l["name"] + ".screen", l["screenPosition"][0], l["screenPosition"][1])
    for p in s["particleSystems"]:
        print(n + "." + p["name"] + ".drawn", int(p["drawn"]))
        print(n + "." + p["name"] + ".particles", p["particles"])
)";

struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top to bottom
    std::map<std::string, std::string> stats;

    // Red channel at window pixels (x, y) measured from the centre, y up.
    int red(double x, double y) const {
        const int px = int(std::floor(width / 2.0 + x)), py = height - 1 - int(std::floor(height / 2.0 + y));
        return rgb[(size_t(py) * width + px) * 3];
    }
    // A missing key reads as "missing", so the comparison names it.
    std::string stat(const std::string& key) const {
        const auto it = stats.find(key);
        return it == stats.end() ? "missing " + key : it->second;
    }
    double number(const std::string& key, int index = 0) const {
        std::istringstream in(stat(key));
        double v = 0;
        for (int i = 0; i <= index; ++i) in >> v;
        return v;
    }
};

class EffectScenes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(ensureDisplay(1024, 768));
        Dir = makeTempDir("effect-scenes");
        ASSERT_EQ(buildTestProduction(Dir, {{"shade", ShadeModel}, {"flare", FlareModel}, {"parts", PartsModel}}, Timeline,
                                      Definition, 4.0),
                  "");
        std::ofstream(Dir / "read.py") << Reader;
    }

    static Shot snapshot(int frame) {
        Shot s;
        const std::string png = "shot" + std::to_string(frame) + ".png",
                          json = "stats" + std::to_string(frame) + ".json";
        std::string out;
        EXPECT_EQ(
            runCommand("cd " + shellQuote(Dir) + " && GLTOLV_NO_DIALOGS=1 timeout 60 " + GLTOLV_PLAYER +
                           " --window 320x240 --snapshot " + std::to_string(frame) + " " + png + " --stats " + json,
                       &out),
            0)
            << out;
        std::string error;
        EXPECT_TRUE(readPng((Dir / png).string(), 3, s.width, s.height, s.rgb, error)) << error;
        EXPECT_EQ(runCommand("python3 " + shellQuote(Dir / "read.py") + " " + shellQuote(Dir / json), &out), 0) << out;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) {
            const size_t space = line.find(' ');
            if (space != std::string::npos) s.stats[line.substr(0, space)] = line.substr(space + 1);
        }
        return s;
    }

    // Frames from..to (seconds) drawn one after the other, as PNG pictures.
    static std::vector<Shot> stretch(const std::string& from, const std::string& to) {
        const fs::path dir = Dir / ("frames-" + from);
        fs::create_directories(dir);
        std::string out;
        EXPECT_EQ(runCommand("cd " + shellQuote(Dir) + " && GLTOLV_NO_DIALOGS=1 timeout 120 " + GLTOLV_PLAYER +
                                 " --window 320x240 --frames " + shellQuote(dir) + " --from " + from + " --to " + to,
                             &out),
                  0)
            << out;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".png") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::vector<Shot> shots(files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            std::string error;
            EXPECT_TRUE(readPng(files[i].string(), 3, shots[i].width, shots[i].height, shots[i].rgb, error)) << error;
        }
        return shots;
    }

    static fs::path Dir;
};
fs::path EffectScenes::Dir;

TEST_F(EffectScenes, ShadowsOfTwoLightsAddUp) {
    const Shot s = snapshot(30);
    ASSERT_EQ(s.width, 320);
    // Window pixels per scene unit on the wall, from its projected corner (20, 5, 20).
    const double kx = s.number("SHADE.Wall.corner7") / 20.0, ky = s.number("SHADE.Wall.corner7", 1) / 20.0;
    ASSERT_GT(kx, 1.0);
    ASSERT_GT(ky, 1.0);
    // Wall points in both shadows, in one only, and in none (see the model).
    struct Probe {
        const char* what;
        double x, z;
        double factor;
    };
    const Probe probes[] = {{"both shadows", 3.75, -1.6, 0.25},
                            {"LampA only", 3.75, 1.0, 0.5},
                            {"LampB only", 3.75, -4.0, 0.5},
                            {"lit", -6.0, 6.0, 1.0}};
    for (const Probe p : probes) EXPECT_NEAR(s.red(p.x * kx, p.z * ky), 255 * p.factor, 3) << p.what;
    EXPECT_EQ(s.stat("SHADE.Box.shadowLights"), "11");
    EXPECT_EQ(s.stat("SHADE.Wall.shadowLights"), "00");  // it casts none
    EXPECT_EQ(s.stat("SHADE.Box.visible"), "1");
    // Frame after frame of the player's own loop, the same factors.
    const std::vector<Shot> frames = stretch("0.1", "0.2");
    ASSERT_GE(frames.size(), 5u);
    for (const Shot& f : frames)
        for (const Probe p : probes) EXPECT_NEAR(f.red(p.x * kx, p.z * ky), 255 * p.factor, 3) << p.what;
    // Every frame clears the stencil buffer before the shadowed scene: check agrees.
    std::string out;
    runCommand(std::string(GLTOLV_TOOL) + " check " + shellQuote(Dir), &out);
    EXPECT_EQ(out.find("stencil"), std::string::npos) << out;
    EXPECT_NE(out.find("check: "), std::string::npos) << out;
}

TEST_F(EffectScenes, HiddenFlareFadesAndTheOpenOneStays) {
    // A snapshot draws one frame after the frame before: the open light stays at 1,
    // the hidden one has lost one step of 0.01.
    const Shot s = snapshot(90);
    EXPECT_EQ(s.stat("FLARE.Star.onScreen"), "1");
    EXPECT_EQ(s.stat("FLARE.Hidden.onScreen"), "1");
    EXPECT_NEAR(s.number("FLARE.Star.flareIntensity"), 1.0, 1e-6);
    EXPECT_NEAR(s.number("FLARE.Hidden.flareIntensity"), 0.99, 1e-6);
    // The glow is centred on the projected light and lights the black background.
    const double sx = s.number("FLARE.Star.screen"), sy = s.number("FLARE.Star.screen", 1);
    EXPECT_GT(s.red(sx, sy), 100);
    EXPECT_EQ(s.red(sx, sy + 100), 0);
}

TEST_F(EffectScenes, ParticleSystemsInAndOutOfView) {
    const Shot s = snapshot(150);
    EXPECT_EQ(s.stat("particleSystemsDrawn"), "1");
    EXPECT_EQ(s.stat("PARTS.Fire.drawn"), "1");  // named after its light
    EXPECT_EQ(s.stat("PARTS.Fire.particles"), "100");
    EXPECT_EQ(s.stat("PARTS.AWAY.drawn"), "0");  // behind the camera, with its view test
    EXPECT_EQ(s.stat("PARTS.AWAY.particles"), "50");
    // Scenes the snapshot did not draw report nothing drawn.
    EXPECT_EQ(s.stat("SHADE.Box.shadowLights"), "00");
}

}  // namespace
