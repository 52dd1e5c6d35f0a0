// Quoril is the example authors learn the engine from, so it shows every 3D feature
// at least once: each SCENE3D command in the timeline, each key of the 3D sections in
// the definition file, and each way the renderer draws objects, lights and scenes.
// The lists of commands and keys come from the player's own tables (the command table
// and the scene sections' key table), so a command or key added to the engine fails
// here until the production uses it.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "production_files.h"
#include "test_support.h"
#include "scenes/scene_keys.h"
#include "timeline/command_table.h"

using namespace prodtest;

namespace {

// The keys each section of the definition file reads, from the reader's key table.
std::map<std::string, std::set<std::string>> sectionKeysOfTheReader() {
    std::map<std::string, std::set<std::string>> keys;
    // Rows that share a section merge into one set, so a key listed twice counts once.
    for (const SceneKeyRow& row : sceneKeyTable()) keys[row.section].insert(row.key);
    return keys;
}

// The definition file's key lines: section -> keys used in it; and the terrain each
// [3DS] scene shows (its SCENENAME -> its LODTERRAIN).
struct DefinitionKeys {
    std::map<std::string, std::set<std::string>> used;
    std::map<std::string, std::string> terrainOf;
    std::vector<std::string> scenes;  // SCENENAME values, in file order
};
// The file is read as INI text. A trailing CR is stripped so CRLF lines compare equal, blank lines
// and lines starting with "//" are skipped, and a "[name]" line sets the current section. Keys
// that appear before any section header are recorded under the empty section name.
DefinitionKeys definitionKeys() {
    const std::vector<uint8_t> bytes = readMember("scr\\scriptqr.ini");
    DefinitionKeys d;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line, section, scene;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("//", 0) == 0 || line.empty()) continue;
        if (line.front() == '[') {
            // Without a closing bracket, find returns npos and the whole rest of the line becomes
            // the section name.
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Key and value are kept exactly as written, with no trimming, so a line "KEY = x" records
        // the key "KEY " and would not match the reader's "KEY".
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        d.used[section].insert(key);
        // `scene` holds the most recent SCENENAME, so a following LODTERRAIN is attributed to it;
        // a LODTERRAIN before any SCENENAME is stored under the empty name.
        if (section == "3DS" && key == "SCENENAME") d.scenes.push_back(scene = value);
        if (section == "3DS" && key == "LODTERRAIN") d.terrainOf[scene] = value;
    }
    return d;
}

// What the player built from the definition file (gltolv --dump-scenes), flattened
// to the facts the renderer's paths depend on.
struct DumpedObject {
    std::string scene, name;
    std::map<std::string, double> f;  // texture, env, envLinear, gloss, toon, ...
};
struct DumpedLight {
    std::string scene, name;
    double glowSize = 0, glowTexture = 0, streakTexture = 0, pulse = 0;
};
struct DumpedScene {
    std::string name;
    std::map<std::string, double> f;  // shadow, addShadow, fog, ambient, terrain, objects
    std::set<std::string> particleSystems;
    std::set<std::string> lights;
};
struct Dump {
    std::vector<DumpedScene> scenes;
    std::vector<DumpedObject> objects;
    std::vector<DumpedLight> lights;
};

// Prints one line per scene, object, light and particle system: a kind word, the scene name, and
// then either alternating field names and numbers or a single name. Spaces in names become
// underscores so that each name reads as one word. Booleans print as 0 or 1, and "copies" is the
// largest of the object's copy counts.
const char* const FlattenDump = R"(
import json, sys
d = json.load(open(sys.argv[1]))
for s in d["scenes"]:
    n = s["name"].replace(" ", "_")
    print("scene", n, "shadow", int(s["shadow"]), "addShadow", int(s["add_shadow"]), "fog", int(s["fog_on"]),
          "ambient", int(s["ambient_on"]), "terrain", s["terrain_index"], "objects", len(s["objects"]))
    for o in s["objects"]:
        print("object", n, o["name"].replace(" ", "_"),
              "texture", int(o["texture_map"]["on"]), "env", int(o["env_map"]["on"]),
              "envLinear", int(o["env_map"]["linear"]), "gloss", int(o["gloss_map"]["on"]),
              "toon", int(o["toon"]["on"]), "silhouette", o["silhouette"]["width"],
              "bump", int(o["bump_map"]["on"]), "refract", int(o["refract_map"]["on"]),
              "fur", int(o["fur_map"]["on"]), "flex", int(o["flex"]["on"]), "shadow", int(o["casts_shadow"]),
              "copies", max(o["copy_count"]), "frames", o["vertex_frames"]["count"], "blended", int(o["blended"]))
    for l in s["lights"]:
        print("light", n, l["name"].replace(" ", "_"), "glowSize", l["glow_size"], "glowTexture", l["glow_texture"],
              "streakTexture", l["streak_texture"], "pulse", l["pulse_amplitude"])
    for p in s["particle_systems"]:
        print("particles", n, p["name"].replace(" ", "_"))
)";

// Writes the flattener into a fresh temporary directory, runs the player's scene dump from the
// production directory, and parses the flattened lines. When either command fails, it sets `error`
// and returns the dump as it stands, so callers must check `error` before using the result.
Dump dumpScenes(std::string& error) {
    Dump dump;
    const auto dir = makeTempDir("production-coverage");
    {
        std::ofstream(dir / "flatten.py") << FlattenDump;
    }
    const std::string json = (dir / "scenes.json").string();
    std::string out;
    // The timeout bounds a hung player, and 2>&1 folds its error messages into `out` so they
    // appear in the failure text.
    if (runCommand("cd '" + productionDir().string() + "' && GLTOLV_NO_DIALOGS=1 timeout 120 " + GLTOLV_PLAYER +
                       " --dump-scenes '" + json + "' 2>&1",
                   &out) != 0) {
        error = "gltolv --dump-scenes failed: " + out;
        return dump;
    }
    if (runCommand("python3 '" + (dir / "flatten.py").string() + "' '" + json + "'", &out) != 0) {
        error = "reading the scene dump failed: " + out;
        return dump;
    }
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, scene;
        words >> kind >> scene;
        // Reads "name number" pairs until the line ends or a word does not parse as a number; a
        // repeated name overwrites the earlier value.
        auto fields = [&](std::map<std::string, double>& f) {
            std::string k;
            double v;
            while (words >> k >> v) f[k] = v;
        };
        if (kind == "scene") {
            // Lights and particle systems attach to scenes already read, by name. This works
            // because the flattener prints each scene's line before that scene's lights and
            // particles; if two scenes shared a name, both would receive them.
            dump.scenes.push_back({scene, {}, {}, {}});
            fields(dump.scenes.back().f);
        } else if (kind == "object") {
            DumpedObject o{scene, "", {}};
            words >> o.name;
            fields(o.f);
            dump.objects.push_back(o);
        } else if (kind == "light") {
            DumpedLight l{scene, "", 0, 0, 0, 0};
            std::map<std::string, double> f;
            words >> l.name;
            fields(f);
            // Fields missing from the line read as 0, because operator[] inserts a default value.
            l.glowSize = f["glowSize"], l.glowTexture = f["glowTexture"], l.streakTexture = f["streakTexture"];
            l.pulse = f["pulse"];
            dump.lights.push_back(l);
            for (DumpedScene& s : dump.scenes)
                if (s.name == scene) s.lights.insert(l.name);
        } else if (kind == "particles") {
            std::string name;
            words >> name;
            for (DumpedScene& s : dump.scenes)
                if (s.name == scene) s.particleSystems.insert(name);
        }
    }
    return dump;
}

std::string upper(std::string s) {
    // The cast to unsigned char keeps bytes above 127 within the range that std::toupper accepts.
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The timeline's SCENE3D RENDER names and the layers and frames they draw on.
struct Drawing {
    int32_t layer = 0, from = 0, to = 0;
};

// Ends are inclusive: a track at frame 0 with length 10 and another starting at frame 10 count as
// overlapping.
bool overlaps(const Track& a, const Track& b) {
    return a.startFrame <= b.startFrame + b.length && b.startFrame <= a.startFrame + a.length;
}

bool hasEffect(const Track& t, const std::string& type, const std::string& command) {
    for (const Effect& e : t.effects)
        if (e.type == type && e.command == command) return true;
    return false;
}

// Every NAME parameter of every SCENE3D RENDER effect is collected in track order, duplicates
// included.
std::vector<std::string> renderedNames(const TimelineScript& script) {
    std::vector<std::string> names;
    for (const Track& t : script.tracks)
        for (const Effect& e : t.effects)
            if (e.type == "SCENE3D" && e.command == "RENDER")
                for (const Param& p : e.params)
                    if (p.name == "NAME") names.push_back(p.text);
    return names;
}

// A scene counts as drawn when a non-empty RENDER name is a substring of its uppercased name; for
// example, "FUR" matches "3DS\FUR.3DS". Render names are not uppercased, so a name with lowercase
// letters never matches.
bool drawn(const std::string& scene, const std::vector<std::string>& renderNames) {
    for (const std::string& n : renderNames)
        if (!n.empty() && upper(scene).find(n) != std::string::npos) return true;
    return false;
}

class CoverageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        // A fatal failure in SetUp stops GoogleTest from running the test body, so no test runs
        // against a package that did not open.
        ASSERT_TRUE(openBuiltPackage(why)) << why;
    }
};

}  // namespace

TEST_F(CoverageTest, TheTimelineUsesEverySceneCommand) {
    std::set<std::string> commands;
    for (const CommandRow& row : commandTable())
        if (std::string(row.type) == "SCENE3D") commands.insert(row.command);
    // If filtering by type found none of the known commands, the loop below would pass with
    // nothing to check; this makes an empty or renamed set fail instead.
    ASSERT_TRUE(commands.count("RENDER") && commands.count("OBJDISTORT")) << "the command table changed shape";
    std::set<std::string> used;
    for (const Track& t : packagedTimeline().tracks)
        for (const Effect& e : t.effects)
            if (e.type == "SCENE3D") used.insert(e.command);
    for (const std::string& c : commands) EXPECT_TRUE(used.count(c)) << "no track uses SCENE3D " << c;
}

TEST_F(CoverageTest, TheTimelineUsesEveryDistortionStyle) {
    const CommandRow* row = findCommandRow("SCENE3D", "OBJDISTORT");
    ASSERT_NE(row, nullptr);
    const CommandParam* style = findCommandParam(*row, "STYLE");
    ASSERT_NE(style, nullptr);
    ASSERT_FALSE(style->values.empty());
    std::set<int32_t> used;
    for (const Track& t : packagedTimeline().tracks)
        for (const Effect& e : t.effects)
            if (e.type == "SCENE3D" && e.command == "OBJDISTORT")
                for (const Param& p : e.params)
                    if (p.name == "STYLE" && p.mode == ParamMode::Constant) used.insert(int32_t(p.constant));
    for (int32_t s : style->values) EXPECT_TRUE(used.count(s)) << "no OBJDISTORT of style " << s;
}

TEST_F(CoverageTest, TheDefinitionFileUsesEverySceneKey) {
    const auto reader = sectionKeysOfTheReader();
    ASSERT_FALSE(reader.empty());

    const auto used = definitionKeys().used;
    // Only the direction from reader to file is checked: each key the reader's table lists must
    // appear on some line of that section, while extra keys in the file are not reported.
    for (const auto& [section, keys] : reader)
        for (const std::string& key : keys) {
            const auto it = used.find(section);
            EXPECT_TRUE(it != used.end() && it->second.count(key)) << "no [" << section << "] " << key << " line";
        }
}

// Each path passes when at least one object, light or scene that ends up on screen uses it; the
// paths are checked independently.
TEST_F(CoverageTest, TheScenesTakeEveryRenderingPath) {
    std::string error;
    const Dump dump = dumpScenes(error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(dump.scenes.empty());
    const std::vector<std::string> renders = renderedNames(packagedTimeline());
    const std::map<std::string, std::string> terrainOf = definitionKeys().terrainOf;

    // A terrain's own scene is drawn through the drawn scene that names it.
    auto terrainShown = [&](const std::string& terrainScene) {
        for (const auto& [scene, terrain] : terrainOf)
            if (terrain == terrainScene && drawn(scene, renders)) return true;
        return false;
    };
    // Objects count when their scene is drawn or is a shown terrain, whereas anyScene and the
    // light checks accept drawn scenes only.
    auto shown = [&](const std::string& scene) { return drawn(scene, renders) || terrainShown(scene); };
    auto anyObject = [&](const std::function<bool(const std::map<std::string, double>&)>& test) {
        for (const DumpedObject& o : dump.objects)
            if (shown(o.scene) && test(o.f)) return true;
        return false;
    };
    auto anyScene = [&](const std::function<bool(const DumpedScene&)>& test) {
        for (const DumpedScene& s : dump.scenes)
            if (drawn(s.name, renders) && test(s)) return true;
        return false;
    };
    auto on = [](const char* field) {
        // f.at throws std::out_of_range when the flattener printed no such field, and GoogleTest
        // reports the exception as a test failure.
        return [field](const std::map<std::string, double>& f) { return f.at(field) != 0; };
    };

    struct Path {
        const char* name;
        std::function<bool()> taken;
    };
    const Path paths[] = {
        {"texture map", [&] { return anyObject(on("texture")); }},
        {"environment sphere", [&] { return anyObject([](auto& f) { return f.at("env") && !f.at("envLinear"); }); }},
        {"environment linear", [&] { return anyObject([](auto& f) { return f.at("env") && f.at("envLinear"); }); }},
        {"gloss map", [&] { return anyObject(on("gloss")); }},
        {"toon", [&] { return anyObject(on("toon")); }},
        {"silhouette", [&] { return anyObject(on("silhouette")); }},
        {"bump map", [&] { return anyObject(on("bump")); }},
        {"refraction", [&] { return anyObject(on("refract")); }},
        {"fur", [&] { return anyObject(on("fur")); }},
        {"flex soft body", [&] { return anyObject(on("flex")); }},
        {"shadow caster", [&] { return anyObject(on("shadow")); }},
        {"copy grid", [&] { return anyObject([](auto& f) { return f.at("copies") > 1; }); }},
        {"vertex frames", [&] { return anyObject(on("frames")); }},
        {"blended object", [&] { return anyObject(on("blended")); }},
        {"stencil shadows", [&] { return anyScene([](auto& s) { return s.f.at("shadow") && !s.f.at("addShadow"); }); }},
        {"added shadows", [&] { return anyScene([](auto& s) { return s.f.at("shadow") && s.f.at("addShadow"); }); }},
        {"fog", [&] { return anyScene([](auto& s) { return s.f.at("fog") != 0; }); }},
        {"no ambient", [&] { return anyScene([](auto& s) { return s.f.at("ambient") == 0; }); }},
        {"terrain with scattered instances",
         [&] {
             // The terrain's own scene holds its model objects and then the ground.
             for (const DumpedScene& own : dump.scenes)
                 if (terrainShown(own.name) && own.f.at("objects") > 1) return anyScene([](auto& s) {
                     // This check needs a terrain's own scene that holds more than one object,
                     // together with any drawn scene whose terrain index is non-negative.
                     return s.f.at("terrain") >= 0;
                 });
             return false;
         }},
        {"glows and flares",
         [&] {
             // A light counts only with a positive glow size and non-zero glow and streak
             // textures.
             for (const DumpedLight& l : dump.lights)
                 if (drawn(l.scene, renders) && l.glowSize > 0 && l.glowTexture != 0 && l.streakTexture != 0)
                     return true;
             return false;
         }},
        {"pulsating glow",
         [&] {
             for (const DumpedLight& l : dump.lights)
                 if (drawn(l.scene, renders) && l.pulse != 0) return true;
             return false;
         }},
        {"particles following a light",
         [&] {
             return anyScene([](const DumpedScene& s) {
                 // A particle system counts as following a light when it has the same name as one
                 // of that scene's lights, both compared after spaces became underscores.
                 for (const std::string& p : s.particleSystems)
                     if (s.lights.count(p)) return true;
                 return false;
             });
         }},
    };
    // Each path is reported on its own, so one run lists every path that is missing.
    for (const Path& p : paths) EXPECT_TRUE(p.taken()) << "no drawn scene takes the path: " << p.name;
}

TEST_F(CoverageTest, TwoAndThreeDimensionsMix) {
    const TimelineScript& script = packagedTimeline();
    bool overBackdrop = false, grabbed = false;
    for (const Track& scene : script.tracks) {
        if (!hasEffect(scene, "SCENE3D", "RENDER")) continue;
        // A scene track meets itself here, but the strict layer comparisons below keep it from
        // counting as its own backdrop or grab.
        for (const Track& other : script.tracks) {
            if (!overlaps(scene, other)) continue;
            // A sprite or move list drawn first is the backdrop the scene stands on.
            const bool picture = hasEffect(other, "SPRITE", "RENDER") || hasEffect(other, "MOVELIST", "RENDER");
            if (other.layer < scene.layer && picture) overBackdrop = true;
            // A grab after the scene takes the 3D picture into a texture for sprites.
            if (other.layer > scene.layer && hasEffect(other, "GL", "GRAB")) grabbed = true;
        }
    }
    EXPECT_TRUE(overBackdrop) << "no 3D scene is drawn over a 2D backdrop";
    EXPECT_TRUE(grabbed) << "no 3D scene is grabbed into a texture";
}

TEST_F(CoverageTest, EverySceneIsDrawn) {
    const std::vector<std::string> renders = renderedNames(packagedTimeline());
    const DefinitionKeys keys = definitionKeys();
    ASSERT_FALSE(keys.scenes.empty());
    // A scene passes under the same substring rule as drawn, so a single RENDER name can cover
    // several SCENENAME values.
    for (const std::string& scene : keys.scenes) EXPECT_TRUE(drawn(scene, renders)) << "no RENDER draws " << scene;
}
