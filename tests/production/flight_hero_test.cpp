// Frames of the second drop's terrain flight and the outro's hero, rendered by the
// real player with its draw counters (--stats): the land is built and scattered, the
// beacons trail sparks, the sky turns to dusk, the hero stands whole in its picture
// and its halo multiplies bar by bar. Particles are seeded when the scenes load, so
// a single frame shows them without the frames before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "models/load3ds.h"
#include "platform/png_io.h"
#include "production_files.h"
#include "test_support.h"

using namespace prodtest;

namespace {

// The two loops of the flight share their camera: these two frames show one view.
const int32_t DayFrame = barFrame(56, 2);        // flight by day: sun, beacons, scattered things
const int32_t DuskFrame = barFrame(64, 2);       // the same flight at dusk
const int32_t DrosteFrame = barFrame(67, 2);     // the flight grabbed into itself
const int32_t HeroFrame = barFrame(69, 1) + 14;  // the hero, one halo
const int32_t HeroCopiesFrame = barFrame(71, 2); // the hero, its halo copied
const int32_t HeroLateFrame = barFrame(75, 2);   // twisted halo, the head bent back

// The counters of one frame, flattened to "kind scene name value..." lines.
const char* const FlattenStats = R"(
import json, sys
d = json.load(open(sys.argv[1]))
print("frame objects", d["objectsDrawn"], "polygons", d["polygonsDrawn"], "particles", d["particleSystemsDrawn"])
for s in d["scenes"]:
    n = s["name"].replace(" ", "_")
    t = s["terrain"]
    if t:
        print("terrain", n, t["name"], "faces", t["faces"], "instances", t["instances"])
    for o in s["objects"]:
        xs = [c[0] for c in o["cornerScreen"]]
        ys = [c[1] for c in o["cornerScreen"]]
        print("object", n, o["name"], "visible", int(o["visible"]), "x0", min(xs), "x1", max(xs), "y0", min(ys), "y1", max(ys))
    for p in s["particleSystems"]:
        print("system", n, p["name"], "drawn", int(p["drawn"]), "count", p["particles"])
)";

struct FrameStats {
    std::map<std::string, double> frame;
    // "scene/name" -> fields
    std::map<std::string, std::map<std::string, double>> terrains, objects, systems;
};

const FrameStats& stats(int32_t frame) {
    static std::map<int32_t, FrameStats> cache;
    static const std::filesystem::path dir = makeTempDir("production-flight-hero");
    auto it = cache.find(frame);
    if (it != cache.end()) return it->second;
    FrameStats& s = cache[frame];
    {
        std::ofstream(dir / "flatten.py") << FlattenStats;
    }
    const auto json = dir / ("stats_" + std::to_string(frame) + ".json");
    const auto png = dir / ("frame_" + std::to_string(frame) + ".png");
    std::string out;
    const int status =
        runCommand("cd '" + productionDir().string() + "' && GLTOLV_NO_DIALOGS=1 timeout 120 " + GLTOLV_PLAYER +
                       " --snapshot " + std::to_string(frame) + " '" + png.string() + "' --stats '" + json.string() +
                       "' --window 320x240 2>&1",
                   &out);
    EXPECT_EQ(status, 0) << "frame " << frame << ": " << out;
    if (runCommand("python3 '" + (dir / "flatten.py").string() + "' '" + json.string() + "'", &out) != 0) {
        ADD_FAILURE() << "frame " << frame << ": stats unreadable: " << out;
        return s;
    }
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, scene, name, key;
        double value;
        words >> kind;
        std::map<std::string, double>* fields = &s.frame;
        if (kind != "frame") {
            words >> scene >> name;
            auto& table = kind == "terrain" ? s.terrains : kind == "object" ? s.objects : s.systems;
            fields = &table[scene + "/" + name];
        }
        while (words >> key >> value) (*fields)[key] = value;
    }
    return s;
}

const std::string Flight = "3DS\\FLIGHT.3DS", Hero = "3DS\\HERO.3DS";

// Mean of one channel (0 red, 1 green, 2 blue) over a rectangle of fractions from the top left.
double channelMean(const Snapshot& s, int channel, double x0, double y0, double x1, double y1) {
    double sum = 0;
    int n = 0;
    for (int y = int(y0 * s.height); y < int(y1 * s.height); ++y)
        for (int x = int(x0 * s.width); x < int(x1 * s.width); ++x, ++n)
            sum += s.rgb[size_t(3 * (y * s.width + x) + channel)];
    return n ? sum / n : 0.0;
}

class FlightHeroTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(openBuiltPackage(why)) << why;
    }
};

}  // namespace

TEST_F(FlightHeroTest, TheFlightCrossesAScatteredLandWithTrailingBeacons) {
    for (int32_t f : {DayFrame, DuskFrame, DrosteFrame}) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const FrameStats& s = stats(f);
        ASSERT_TRUE(s.terrains.count(Flight + "/LANDSCAPE")) << "the flight shows no terrain";
        const auto& land = s.terrains.at(Flight + "/LANDSCAPE");
        EXPECT_GT(land.at("faces"), 1000) << "the land is not refined near the glider";
        EXPECT_GT(land.at("instances"), 0) << "nothing is scattered over the land";
        // Rock, pine, bush and crystal instances and the ground are drawn as objects.
        EXPECT_GT(s.frame.at("objects"), 1);
        EXPECT_GE(s.frame.at("particles"), 1) << "no beacon trail drawn";
        for (const char* beacon : {"BeaconA", "BeaconB"})
            EXPECT_TRUE(s.systems.count(Flight + "/" + beacon)) << "no particle system follows " << beacon;
        const Snapshot& shot = snapshot(f);
        EXPECT_GT(lumaSpread(shot), 20.0) << "the frame is (nearly) one colour";
    }
}

TEST_F(FlightHeroTest, TheSkyTurnsToDuskOnTheSecondLoop) {
    // By day the sunset keeps its own colours and the fog is warm; over bars 61-63
    // the sky's corners are tinted violet and the fog turns violet and closes in:
    // blue gains on red over the whole of the same view.
    auto blueOverRed = [](const Snapshot& s) { return channelMean(s, 2, 0, 0, 1, 1) / (channelMean(s, 0, 0, 0, 1, 1) + 1); };
    const double day = blueOverRed(snapshot(DayFrame)), dusk = blueOverRed(snapshot(DuskFrame));
    EXPECT_GT(dusk, day * 1.1) << "blue over red: day " << day << ", dusk " << dusk;
}

TEST_F(FlightHeroTest, TheHeroStandsWholeInItsPicture) {
    for (int32_t f : {HeroFrame, HeroCopiesFrame, HeroLateFrame}) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const FrameStats& s = stats(f);
        // Every mesh of the hierarchy is drawn: the parts hang from a visible body.
        for (const char* part : {"Body", "Head", "Eye", "ArmL", "ArmR", "HandL", "HandR", "Halo"}) {
            ASSERT_TRUE(s.objects.count(Hero + "/" + part)) << part;
            EXPECT_EQ(s.objects.at(Hero + "/" + part).at("visible"), 1) << part;
        }
        // The camera keeps the body at the middle of the hero's viewport ...
        const auto& body = s.objects.at(Hero + "/Body");
        EXPECT_LT(body.at("x0"), 0);
        EXPECT_GT(body.at("x1"), 0);
        EXPECT_LT(body.at("y0"), 0);
        EXPECT_GT(body.at("y1"), 0);
        EXPECT_TRUE(s.systems.count(Hero + "/Rim")) << "no sparks follow the rim light";
    }
    // ... the viewport's middle is at (0.5, 0.6) from the top left, and there the
    // toon-shaded body is far brighter than the night behind it.
    const Snapshot& shot = snapshot(HeroFrame);
    const double middle = shot.meanLuma(0.47, 0.56, 0.53, 0.64);
    const double whole = shot.meanLuma(0, 0, 1, 1);
    EXPECT_GT(middle, whole + 30.0) << "middle " << middle << ", whole frame " << whole;
}

TEST_F(FlightHeroTest, TheHaloMultipliesBarByBar) {
    // OBJCOPY gives the halo one copy in bar 69, three in bar 71 and five from bar 73:
    // the frame draws more objects each time while the rest of the hero stays the same.
    const double one = stats(HeroFrame).frame.at("objects");
    const double three = stats(HeroCopiesFrame).frame.at("objects");
    const double five = stats(HeroLateFrame).frame.at("objects");
    EXPECT_GT(three, one);
    EXPECT_GT(five, three);
}

TEST_F(FlightHeroTest, ModelKeysFallOnBeats) {
    // The flight and the hero start with their tracks, so a key on a beat of the model
    // is a move on a beat of the music.
    for (const char* file : {"3DS/FLIGHT.3DS", "3DS/HERO.3DS"}) {
        SCOPED_TRACE(file);
        Scene scene;
        const std::vector<uint8_t> bytes = readMember(file);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(load3dsBytes(bytes.data(), bytes.size(), scene).ok);
        int keys = 0;
        auto onBeats = [&](const KeyTrack& t, const std::string& what) {
            for (int32_t i = 0; i < t.count; ++i, ++keys)
                EXPECT_EQ(t.keys[size_t(i)].frame % BeatFrames, 0) << what << " key " << i;
        };
        for (const Camera& c : scene.cameras) {
            onBeats(c.positionTrack, c.name + " position");
            onBeats(c.targetTrack, c.name + " target");
            onBeats(c.rollTrack, c.name + " roll");
            onBeats(c.fovTrack, c.name + " field of view");
        }
        for (const Light& l : scene.lights) onBeats(l.positionTrack, l.name + " position");
        for (const Object& o : scene.objects) {
            onBeats(o.asset.positionTrack, o.asset.name + " position");
            onBeats(o.asset.scaleTrack, o.asset.name + " scale");
            for (int32_t i = 0; i < o.asset.rotationTrack.count; ++i, ++keys)
                EXPECT_EQ(o.asset.rotationTrack.keys[size_t(i)].frame % BeatFrames, 0) << o.asset.name << " rotation key " << i;
        }
        EXPECT_GT(keys, 10) << "the model lost its keys";
    }
}

TEST_F(FlightHeroTest, TheSnapshotOfTheBeatIsHeldThroughIt) {
    // Bars 67-68 grab the screen on the first frames of each beat only and show the
    // grab in the warm frame for the rest of the beat. A frame drawn alone half a beat
    // later has no grab behind it (the frame's inside is black); drawn after the
    // beat's first frames, it shows the held flight.
    const int32_t beat = barFrame(67, 2), later = beat + BeatFrames / 2;
    const auto dir = makeTempDir("production-held-snapshot");
    std::string out;
    const std::string from = std::to_string(double(beat) / 60.0), to = std::to_string(double(later) / 60.0);
    ASSERT_EQ(runCommand("cd '" + productionDir().string() + "' && GLTOLV_NO_DIALOGS=1 timeout 120 " + GLTOLV_PLAYER +
                             " --window 320x240 --frames '" + dir.string() + "' --from " + from + " --to " + to +
                             " 2>&1",
                         &out),
              0)
        << out;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".png") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), size_t(BeatFrames / 2)) << out;
    Snapshot held;
    std::string error;
    ASSERT_TRUE(readPng(files.back().string(), 3, held.width, held.height, held.rgb, error)) << error;

    // The middle of the picture lies inside the warm frame.
    const double alone = snapshot(later).meanLuma(0.4, 0.4, 0.6, 0.6);
    const double inSequence = held.meanLuma(0.4, 0.4, 0.6, 0.6);
    EXPECT_LT(alone, 5.0) << "a frame drawn alone has a grab behind it";
    EXPECT_GT(inSequence, alone + 30.0) << "the grab of the beat is not held: " << inSequence;
}
