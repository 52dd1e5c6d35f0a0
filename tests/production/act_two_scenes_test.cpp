// The 3D scenes of the bridge, the breakdown and the rise, rendered by the real player:
// the objects each section is about are on screen, the shadow casters throw shadows,
// the expensive objects (fur, refraction) stay small, and the jelly that the rise
// drops lands on its floor (a stretch of frames: the soft body needs its history);
// the models' keys and the tracks that draw them keep to the beat.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "models/load3ds.h"
#include "platform/png_io.h"
#include "production_files.h"
#include "render/scene.h"
#include "test_support.h"

using namespace prodtest;

namespace {
namespace fs = std::filesystem;

std::string quote(const fs::path& p) { return "'" + p.string() + "'"; }

// Prints "key value" lines: the draw counters, and per object of every scene its
// visibility, the size of its screen box, its shadow flags and its fur shells.
const char* Reader = R"(
import json, sys
d = json.load(open(sys.argv[1]))
print("objectsDrawn", d["objectsDrawn"])
print("polygonsDrawn", d["polygonsDrawn"])
for s in d["scenes"]:
    n = s["name"].replace("/", "\\").split("\\")[-1].split(".")[0]
    for o in s["objects"]:
        k = n + "." + o["name"]
        xs = [c[0] for c in o["cornerScreen"]]
        ys = [c[1] for c in o["cornerScreen"]]
        print(k + ".visible", int(o["visible"]))
        print(k + ".box", max(xs) - min(xs), max(ys) - min(ys))
        print(k + ".centre", (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2)
        print(k + ".shadow", "".join(str(int(b)) for b in o["shadowLights"]) or "-")
        if "fur" in o:
            print(k + ".shells", o["fur"]["shellsDrawn"])
        if "flex" in o:
            print(k + ".flexMin", *o["flex"]["pointsMin"])
            print(k + ".flexMax", *o["flex"]["pointsMax"])
            print(k + ".contacts", o["flex"]["contacts"])
            print(k + ".gaveUp", int(o["flex"]["gaveUp"]))
)";

constexpr int Width = 320, Height = 240;

struct Stats {
    std::map<std::string, std::string> values;

    std::string text(const std::string& key) const {
        const auto it = values.find(key);
        return it == values.end() ? "missing " + key : it->second;
    }
    double number(const std::string& key, int index = 0) const {
        std::istringstream in(text(key));
        double v = std::nan("");
        for (int i = 0; i <= index; ++i) in >> v;
        return v;
    }
};

fs::path workDir() {
    static const fs::path dir = [] {
        const fs::path d = makeTempDir("act-two-scenes");
        std::ofstream(d / "read.py") << Reader;
        return d;
    }();
    return dir;
}

// A snapshot of `frame` with its statistics, read back through the reader above.
Stats stats(int32_t frame) {
    const fs::path dir = workDir();
    const std::string f = std::to_string(frame);
    const fs::path png = dir / ("shot" + f + ".png"), json = dir / ("shot" + f + ".json");
    std::string out;
    EXPECT_EQ(runCommand("cd " + quote(productionDir()) + " && GLTOLV_NO_DIALOGS=1 timeout 120 " + GLTOLV_PLAYER +
                             " --snapshot " + f + " " + quote(png) + " --stats " + quote(json) + " --window " +
                             std::to_string(Width) + "x" + std::to_string(Height) + " 2>&1",
                         &out),
              0)
        << out;
    EXPECT_EQ(runCommand("python3 " + quote(dir / "read.py") + " " + quote(json), &out), 0) << out;
    Stats s;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const auto space = line.find(' ');
        if (space != std::string::npos) s.values[line.substr(0, space)] = line.substr(space + 1);
    }
    return s;
}

double frameSeconds(int32_t frame) { return frame / 60.0; }

// One frame of each 3D stretch.
const int32_t ShadowsFrame = barFrame(35, 2) + 10;  // bridge: shadows on the nebula floor
const int32_t GlassFrame = barFrame(42, 3) + 4;     // breakdown: the glass
const int32_t FurFrame = barFrame(46, 2) + 4;       // breakdown: the furry creature
const int32_t JellyFrame = barFrame(49, 1) + 2;     // rise: the jelly over its floor
const int32_t MorphFrame = barFrame(51, 3) + 4;     // rise: the morphing blob

// The objects that must be on screen in those frames (floors reach past the window's
// edges and are left out).
struct SceneCase {
    const char* what;
    int32_t frame;
    const char* scene;
    std::vector<const char*> onScreen;
};

const SceneCase Cases[] = {
    {"bridge", ShadowsFrame, "SHADOWS", {"Pillar1", "Cube", "Ring", "Column"}},
    {"breakdown, glass", GlassFrame, "GLASS", {"Tablet", "Orb", "Lens", "Prism", "Backdrop"}},
    {"breakdown, fur", FurFrame, "FUR", {"Puff", "Ground"}},
    // In the same frame the blob is drawn into the corner the kaleidoscope grabs.
    {"breakdown, blob behind the fur", FurFrame, "MORPH", {"Blob"}},
    {"rise, jelly", JellyFrame, "SOFTBODY", {"Jelly"}},
    {"rise, blob", MorphFrame, "MORPH", {"Blob"}},
};
}  // namespace

class ActTwoScenes : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(openBuiltPackage(why)) << why;
    }
};

TEST_F(ActTwoScenes, EachSectionDrawsItsObjectsOnScreen) {
    for (const SceneCase& c : Cases) {
        SCOPED_TRACE(c.what);
        const Stats s = stats(c.frame);
        EXPECT_GE(s.number("objectsDrawn"), double(c.onScreen.size()));
        EXPECT_GT(s.number("polygonsDrawn"), 0.0);
        for (const char* name : c.onScreen) {
            const std::string key = std::string(c.scene) + "." + name;
            EXPECT_EQ(s.text(key + ".visible"), "1") << key;
            // A box of a few pixels at least, with its middle inside the window.
            EXPECT_GT(s.number(key + ".box", 0), 4.0) << key;
            EXPECT_GT(s.number(key + ".box", 1), 4.0) << key;
            EXPECT_LT(std::fabs(s.number(key + ".centre", 0)), Width / 2.0) << key;
            EXPECT_LT(std::fabs(s.number(key + ".centre", 1)), Height / 2.0) << key;
        }
        // The section's picture is more than a blank backdrop.
        const Snapshot& shot = snapshot(c.frame);
        EXPECT_GT(lumaSpread(shot), 10.0);
    }
}

TEST_F(ActTwoScenes, CastersThrowTheLampsShadowsAndTheFloorNone) {
    // Bridge: the cube and the ring cast (both lamps in one pass); pillars and floor
    // are not casters. Rise: the jelly's shadow, one pass per lamp.
    const Stats bridge = stats(ShadowsFrame);
    for (const char* caster : {"SHADOWS.Cube", "SHADOWS.Ring"})
        EXPECT_NE(bridge.text(std::string(caster) + ".shadow").find('1'), std::string::npos) << caster;
    for (const char* other : {"SHADOWS.Floor", "SHADOWS.Pillar1"})
        EXPECT_EQ(bridge.text(std::string(other) + ".shadow").find('1'), std::string::npos) << other;
    const Stats rise = stats(JellyFrame);
    EXPECT_NE(rise.text("SOFTBODY.Jelly.shadow").find('1'), std::string::npos);
}

TEST_F(ActTwoScenes, FurAndRefractionStaySmallOnScreen) {
    // Both cost fill for every pixel they cover, once per shell or per pass: each
    // keeps below a sixth of the window.
    const double window = double(Width) * Height;
    const Stats fur = stats(FurFrame);
    EXPECT_LT(fur.number("FUR.Puff.box", 0) * fur.number("FUR.Puff.box", 1), window / 6);
    EXPECT_GE(fur.number("FUR.Puff.shells"), 1.0);
    EXPECT_LE(fur.number("FUR.Puff.shells"), 8.0);  // never more than the layers asked for
    const Stats glass = stats(GlassFrame);
    EXPECT_LT(glass.number("GLASS.Lens.box", 0) * glass.number("GLASS.Lens.box", 1), window / 6);
}

TEST_F(ActTwoScenes, JellyStartsAboveTheFloorAndLandsOnIt) {
    // On its first frame the soft body hangs above the floor's top (z = 0), touching
    // nothing.
    const Stats first = stats(barFrame(49) + 1);
    EXPECT_GT(first.number("SOFTBODY.Jelly.flexMin", 2), 0.0);
    EXPECT_EQ(first.text("SOFTBODY.Jelly.contacts"), "0");
    EXPECT_EQ(first.text("SOFTBODY.Jelly.gaveUp"), "0");

    // Played from the start of the rise, it falls for a bar with the camera following
    // it through the violet sky, then sits on the floor: the floor's teal circuit
    // fills the bottom of the picture only once it has come down, and its warm plasma
    // stays in the picture to the end of its two bars.
    const fs::path frames = workDir() / "rise";
    fs::create_directories(frames);
    const double start = frameSeconds(barFrame(49));
    std::string out;
    ASSERT_EQ(runCommand("cd " + quote(productionDir()) + " && GLTOLV_NO_DIALOGS=1 timeout 300 " + GLTOLV_PLAYER +
                             " --frames " + quote(frames) + " --from " + std::to_string(start) + " --to " +
                             std::to_string(start + 3.7) + " --window 160x120 2>&1",
                         &out),
              0)
        << out;
    // Pixels of one kind in rows from y0 to y1 (fractions from the top).
    const auto count = [&](int index, double y0, double y1, const auto& kind) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%06d.png", index);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        std::string error;
        EXPECT_TRUE(readPng((frames / name).string(), 3, w, h, rgb, error)) << name << ": " << error;
        int n = 0;
        for (int y = int(h * y0); y < int(h * y1); ++y)
            for (int x = 0; x < w; ++x)
                if (kind(&rgb[(size_t(y) * w + x) * 3])) ++n;
        return n;
    };
    const auto warm = [](const uint8_t* p) { return p[0] > p[1] + 60 && p[0] > 120; };
    const auto teal = [](const uint8_t* p) { return p[1] > p[0] + 50 && p[2] > p[0] + 30; };
    EXPECT_EQ(count(0, 0.8, 1.0, teal), 0) << "the floor shows while the jelly is high in the air";
    EXPECT_GT(count(BarFrames + 20, 0.8, 1.0, teal), 200) << "the camera has not come down to the floor";
    for (int index : {0, BarFrames / 2, BarFrames, BarFrames + 28, BarFrames + 84, 2 * BarFrames - 8})
        EXPECT_GT(count(index, 0.0, 1.0, warm), 20) << "the jelly is out of the picture at frame " << index;
}

TEST_F(ActTwoScenes, SceneKeysAndTheirRenderTracksFallOnBeats) {
    // A RENDER track plays its model's keys from the track's start, so keys on beats
    // stay on the music's beats only when every track drawing the scene starts on one.
    for (const char* name : {"SHADOWS", "GLASS", "FUR", "SOFTBODY", "MORPH"}) {
        SCOPED_TRACE(name);
        Scene scene;
        const std::vector<uint8_t> bytes = readMember(std::string("3DS\\") + name + ".3DS");
        ASSERT_TRUE(load3dsBytes(bytes.data(), bytes.size(), scene).ok);
        std::vector<std::pair<std::string, int32_t>> keys;
        const auto add = [&](const std::string& what, const auto& track) {
            for (int32_t i = 0; i < track.count; ++i) keys.emplace_back(what, track.keys[size_t(i)].frame);
        };
        for (const Camera& c : scene.cameras) {
            add(c.name + " position", c.positionTrack);
            add(c.name + " target", c.targetTrack);
            add(c.name + " roll", c.rollTrack);
            add(c.name + " fov", c.fovTrack);
        }
        for (const Light& l : scene.lights) add(l.name + " position", l.positionTrack);
        for (const Object& o : scene.objects) {
            add(o.asset.name + " position", o.asset.positionTrack);
            add(o.asset.name + " rotation", o.asset.rotationTrack);
            add(o.asset.name + " scale", o.asset.scaleTrack);
        }
        ASSERT_FALSE(keys.empty());
        for (const auto& [what, frame] : keys) EXPECT_EQ(frame % BeatFrames, 0) << what << " key at frame " << frame;

        int renders = 0;
        for (const Track& t : packagedTimeline().tracks)
            for (const Effect& e : t.effects) {
                if (e.type != "SCENE3D" || e.command != "RENDER") continue;
                for (const Param& p : e.params)
                    if (p.name == "NAME" && p.text == name) {
                        ++renders;
                        EXPECT_EQ(t.startFrame % BeatFrames, 0) << "a RENDER track at frame " << t.startFrame;
                    }
            }
        EXPECT_GT(renders, 0) << "no track draws it";
    }
}
