// createTerrain through the scene sections: PARAM values, the terrain's scene and
// objects, its texture and material, and the lines it refuses or corrects.
#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "models/load3ds.h"
#include "terrain_fixture.h"

using namespace terraintest;

namespace {

class TerrainSetup : public ::testing::Test {
protected:
    void SetUp() override {
        freshState();
        models().clear();
        models()["TREES.3DS"] = modelOf({"OAK", "PINE", "FIR"});
    }
};

void expectVec(const Vec3& v, const Vec3& want) {
    EXPECT_EQ(v.x, want.x);
    EXPECT_EQ(v.y, want.y);
    EXPECT_EQ(v.z, want.z);
}

// 16 x 16 noise terrain with an opacity and optional trailing values.
std::string line(const std::string& opacity, const std::string& tail = "") {
    return param("HILLS,16,16,1.5,1,0.8,0.6,0,2," + opacity + ",10,20,3,0" + tail);
}

}  // namespace

TEST_F(TerrainSetup, TerrainRecordSceneAndObject) {
    ParseRun run = parse(param("HILLS,32,16,1.5,1,0.8,0.6,0,3,0.5,10,20,3,0"));
    ASSERT_TRUE(run.result.ok) << run.result.error;
    ASSERT_EQ(TerrainList.size(), 1u);
    const LodTerrain& t = TerrainList[0];
    EXPECT_EQ(t.name, "HILLS");
    EXPECT_EQ(t.width, 32);
    EXPECT_EQ(t.height, 16);
    EXPECT_EQ(t.detailLevel, 3);
    EXPECT_EQ(t.sizeX, 10.0f);
    EXPECT_EQ(t.sizeY, 20.0f);
    EXPECT_EQ(t.sizeZ, 3.0f);
    EXPECT_EQ(t.heights.size(), 512u);
    EXPECT_EQ(t.errors.size(), 512u);
    EXPECT_EQ(t.objectMap, std::vector<uint8_t>(512, 0));
    EXPECT_EQ(t.vertexCapacity, 7500);
    EXPECT_EQ(t.faceCapacity, 5000);
    EXPECT_EQ(t.instanceCount, 0);
    // The noise gives hills, not a flat map.
    EXPECT_GT(*std::max_element(t.heights.begin(), t.heights.end()),
              *std::min_element(t.heights.begin(), t.heights.end()));
    ASSERT_EQ(SceneList.size(), 1u);
    EXPECT_EQ(t.sceneIndex, 0);
    EXPECT_EQ(TerrainOwnedScenes, std::vector<int32_t>{0});
    const Scene& s = SceneList[0];
    EXPECT_EQ(s.name, "HILLS");
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(t.objectIndex, 0);
    const Object& o = s.objects[0];
    EXPECT_EQ(o.asset.name, "HILLS");
    EXPECT_EQ(o.asset.vertexCount, 0);
    EXPECT_EQ(o.asset.faceCount, 0);
    EXPECT_FALSE(o.asset.isDummy);
    EXPECT_EQ(o.asset.vertices.size(), 7500u);
    EXPECT_EQ(o.asset.texCoords.size(), 15000u);
    EXPECT_EQ(o.asset.faces.size(), 15000u);
    ASSERT_EQ(o.asset.vertexNormals.size(), 7500u);
    EXPECT_TRUE(std::all_of(o.asset.vertexNormals.begin(), o.asset.vertexNormals.end(),
                            [](const Vec3& n) { return n.x == 0 && n.y == 0 && n.z == 1; }));
    EXPECT_TRUE(loadedModels().empty());
}

// #9: a material by name, or the opacity of a texture made for the terrain.
TEST_F(TerrainSetup, TextureAndMaterialFromValueNine) {
    const struct {
        const char* what;
        std::vector<Material> materials;
        std::string opacity;
        int uploads;              // textures made
        int alpha;                // their alpha byte
        GLuint texture;           // of the terrain object
        bool blended;
        size_t materialsAfter;
        const char* message;      // expected in the messages, or ""
    } cases[] = {
        {"half", {}, "0.5", 1, 128, 701, true, 1, ""},
        {"opaque", {}, "1", 1, 255, 701, false, 1, ""},
        {"above 1 is held", {}, "1.7", 1, 255, 701, false, 1, "opacity 1.700000 is outside 0-1"},
        {"below 0 is held", {}, "-0.2", 1, 0, 701, true, 1, "opacity -0.200000 is outside 0-1"},
        {"by name", {{"DIRT", false, 11}, {"ROCK", true, 12}, {"LAST", false, 13}}, "ROCK", 0, 0, 12, true, 3, ""},
        {"unknown name takes the last", {{"DIRT", true, 11}, {"LAST", false, 13}}, "SAND", 0, 0, 13, false, 2, ""},
        {"a name and no materials", {}, "ROCK", 0, 0, 0, false, 0, "there is no material to take for \"ROCK\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshState();
        MaterialList = c.materials;
        ParseRun run = parse(line(c.opacity));
        ASSERT_TRUE(run.result.ok) << run.result.error;
        ASSERT_EQ(int(uploads().size()), c.uploads);
        if (c.uploads) {
            EXPECT_EQ(uploads()[0].alpha, c.alpha);
            EXPECT_EQ(uploads()[0].w, 16);
            EXPECT_EQ(uploads()[0].h, 16);
            EXPECT_EQ(MaterialList.back().name, "HILLS");
            EXPECT_EQ(MaterialList.back().hasAlpha, c.blended);
            EXPECT_EQ(MaterialList.back().texture, int32_t(c.texture));
        }
        EXPECT_EQ(MaterialList.size(), c.materialsAfter);
        const Object& o = SceneList[0].objects.back();
        EXPECT_EQ(o.effects.textureMap.texture, c.texture);
        EXPECT_EQ(o.effects.blend.on, c.blended);
        if (*c.message) EXPECT_NE(run.messages.find(c.message), std::string::npos) << run.messages;
        else EXPECT_EQ(run.messages, "");
    }
}

// #14 and #15: the texture mode word and the model file.
TEST_F(TerrainSetup, ModeAndModelFromTheLastValues) {
    const struct {
        const char* tail;
        const char* model;  // loaded, or ""
        GLenum mode;
    } cases[] = {
        {"", "", GL_MODULATE},
        {",REPLACE", "", GL_REPLACE},
        {",MODULATE", "", GL_MODULATE},
        {",REPLACED", "", GL_MODULATE},
        {",TREES.3DS", "TREES.3DS", GL_MODULATE},
        {",TREES.3DS,REPLACE", "TREES.3DS", GL_MODULATE},
        {",REPLACE,TREES.3DS", "TREES.3DS", GL_REPLACE},
        {",MODULATE,TREES.3DS", "TREES.3DS", GL_MODULATE},
        {",GRASS,STONES", "", GL_MODULATE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        freshState();
        // A rough map, so that a model would be placed.
        ParseRun run = parse(param("HILLS,64,64,40,1,1,1,0,2,1,10,10,2,0" + std::string(c.tail)));
        ASSERT_TRUE(run.result.ok) << run.result.error;
        const Scene& s = SceneList[0];
        EXPECT_EQ(s.objects.back().effects.textureMap.env, c.mode);
        const std::vector<uint8_t>& map = TerrainList[0].objectMap;
        if (*c.model) {
            EXPECT_EQ(loadedModels(), std::vector<std::string>{c.model});
            // Three model objects, then the terrain: map value 3 names object 2, FIR.
            EXPECT_EQ(s.objects.size(), 4u);
            EXPECT_EQ(s.objects[2].asset.name, "FIR");
            EXPECT_TRUE(std::any_of(map.begin(), map.end(), [](uint8_t v) { return v != 0; }));
            EXPECT_LE(*std::max_element(map.begin(), map.end()), 3);
        } else {
            EXPECT_TRUE(loadedModels().empty());
            EXPECT_EQ(s.objects.size(), 1u);
            EXPECT_EQ(map, std::vector<uint8_t>(map.size(), 0));
        }
    }
}

// A model of three objects: a scene of four, the terrain object last; map values
// 0..3 naming object value - 1; the model objects stand still at the origin.
TEST_F(TerrainSetup, ModelObjectsAreHeldStillAndScattered) {
    Scene model = modelOf({"OAK", "PINE", "FIR"});
    // A dummy from a file without keyframer data: no keys at all.
    Object bare;
    bare.asset.name = "ROCK";
    model.objects.push_back(bare);
    models()["TREES.3DS"] = model;
    ParseRun run = parse(param("HILLS,256,256,40,1,1,1,0,2,1,10,10,2,0,TREES.3DS"));
    ASSERT_TRUE(run.result.ok) << run.result.error;
    const Scene& s = SceneList[0];
    ASSERT_EQ(s.objects.size(), 5u);
    EXPECT_EQ(s.name, "HILLS");
    EXPECT_EQ(s.objects[4].asset.name, "HILLS");
    EXPECT_EQ(TerrainList[0].objectIndex, 4);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(s.objects[i].asset.name);
        const Object& o = s.objects[i];
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(o.asset.meshMatrix.m[k], Matrix4{}.m[k]);
            EXPECT_EQ(o.asset.meshMatrixInverse.m[k], Matrix4{}.m[k]);
        }
        ASSERT_EQ(o.asset.positionTrack.count, 1);
        ASSERT_EQ(o.asset.scaleTrack.count, 1);
        ASSERT_EQ(o.asset.rotationTrack.count, 1);
        ASSERT_GE(o.asset.positionTrack.keys.size(), 1u);
        ASSERT_GE(o.asset.scaleTrack.keys.size(), 1u);
        ASSERT_GE(o.asset.rotationTrack.keys.size(), 1u);
        expectVec(o.asset.positionTrack.keys[0].value, {0, 0, 0});
        expectVec(o.asset.scaleTrack.keys[0].value, {1, 1, 1});
        const Quaternion& q = o.asset.rotationTrack.keys[0].q;
        EXPECT_EQ(q.w, 1.0f);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.y, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        // The key keeps its frame: 5 from the model, 0 where there was none.
        EXPECT_EQ(o.asset.positionTrack.keys[0].frame, i < 3 ? 5 : 0);
        EXPECT_EQ(o.asset.rotationTrack.keys[0].frame, i < 3 ? 5 : 0);
        Vec3 at{9, 9, 9};
        trackEvaluate(o.asset.positionTrack, 40, at);
        expectVec(at, {0, 0, 0});
    }
    const std::vector<uint8_t>& map = TerrainList[0].objectMap;
    for (uint8_t v = 1; v <= 4; ++v) EXPECT_NE(std::find(map.begin(), map.end(), v), map.end()) << int(v);
    EXPECT_LE(*std::max_element(map.begin(), map.end()), 4);
}

TEST_F(TerrainSetup, DetailLevelIsHeldToItsTable) {
    const struct {
        const char* value;
        int32_t level;
        bool message;
    } cases[] = {{"0", 0, false}, {"4", 4, false}, {"5", 4, true}, {"-1", 0, true}, {"1000", 4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        freshState();
        ParseRun run = parse(param(std::string("HILLS,8,8,1.5,1,1,1,0,") + c.value + ",1,10,10,2,0"));
        ASSERT_TRUE(run.result.ok) << run.result.error;
        EXPECT_EQ(TerrainList[0].detailLevel, c.level);
        EXPECT_EQ(run.messages.find(std::string("detail level ") + c.value + " is outside 0-4") != std::string::npos,
                  c.message)
            << run.messages;
    }
}

// Sides that are not powers of two from 2 to 4096 make no terrain, draw no random
// number, and still make an empty scene that keys below the line act on.
TEST_F(TerrainSetup, SidesThatCannotWrapAreRefused) {
    const char* const sides[] = {"100,64", "64,100", "1,64", "0,0", "-8,8", "8192,8", "64,3"};
    for (const char* wh : sides) {
        SCOPED_TRACE(wh);
        freshState();
        models()["CITY.3DS"] = modelOf({"CAR"});
        const std::string text = std::string("PARAM=BAD,") + wh + ",1.5,1,1,1,0,2,1,10,10,2,0";
        ParseRun run = parse("[3DS]\nSCENENAME=CITY.3DS\n[LODTERRAIN]\n" + text +
                             "\n[OBJS]\nCURRENTOBJ=CAR\nSURFACE=1,2,3,4,5,6,7,8,9,10\n"
                             "[3DS]\nSCENENAME=CITY.3DS\nLODTERRAIN=BAD\n");
        ASSERT_TRUE(run.result.ok) << run.result.error;
        EXPECT_TRUE(TerrainList.empty());
        EXPECT_TRUE(MaterialList.empty());
        EXPECT_TRUE(uploads().empty());
        ASSERT_EQ(SceneList.size(), 3u);
        EXPECT_EQ(SceneList[1].name, "BAD");
        EXPECT_TRUE(SceneList[1].objects.empty());
        EXPECT_EQ(TerrainOwnedScenes, std::vector<int32_t>{1});
        EXPECT_NE(SceneList[0].objects[0].effects.surface[9], 10.0f);
        EXPECT_EQ(SceneList[2].terrainIndex, -1);
        EXPECT_NE(run.messages.find("definition file:4: PARAM: terrain size"), std::string::npos) << run.messages;
        EXPECT_EQ(drawsSinceStart(), 0);
    }
}

// A terrain of more cells than a terrain may have is built at the largest size that
// fits, its texture with it, and the line says so.
TEST_F(TerrainSetup, TerrainsPastTheCellLimitAreHalved) {
    ParseRun run = parse(param("HUGE,2048,1024,1.5,1,1,1,0,2,1,10,10,2,0"));
    ASSERT_TRUE(run.result.ok) << run.result.error;
    ASSERT_EQ(TerrainList.size(), 1u);
    EXPECT_EQ(TerrainList[0].width, 1024);
    EXPECT_EQ(TerrainList[0].height, 1024);
    EXPECT_EQ(TerrainList[0].heights.size(), 1024u * 1024u);
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_EQ(uploads()[0].w, 1024);
    EXPECT_NE(run.messages.find("definition file:2: PARAM: a terrain of 2048 x 1024 has 2097152 cells, past the "
                                "1048576 a terrain may have; held to 1024 x 1024"),
              std::string::npos)
        << run.messages;
}

TEST_F(TerrainSetup, ModelsOfMoreThan255ObjectsAreReported) {
    std::vector<std::string> names;
    for (int i = 0; i < 256; ++i) names.push_back("T" + std::to_string(i));
    models()["FOREST.3DS"] = modelOf(names);
    ParseRun run = parse(param("HILLS,64,64,40,1,1,1,0,2,1,10,10,2,0,FOREST.3DS"));
    ASSERT_TRUE(run.result.ok);
    EXPECT_EQ(SceneList[0].objects.size(), 257u);
    EXPECT_NE(run.messages.find("the model has 256 objects; only the first 255 are placed"), std::string::npos)
        << run.messages;
}

// Numbers are read only where the line uses them; the first bad one stops loading.
TEST_F(TerrainSetup, BadNumbersStopLoadingAndUnusedValuesAreNotRead) {
    const struct {
        const char* values;
        const char* error;  // "" for a line that builds
    } cases[] = {
        {"HILLS,WIDE,8,1.5,1,1,1,0,2,1,10,10,2,0",
         "definition file:2: PARAM value 2 (width): \"WIDE\" is an invalid integer"},
        {"HILLS,8,8,STEEP,1,1,1,0,2,1,10,10,2,0",
         "definition file:2: PARAM value 4 (height strength): \"STEEP\" is an invalid float"},
        {"HILLS,8,8,1.5,1,1,1,0,2,,10,10,2,0", "definition file:2: PARAM value 10 (opacity): \"\" is an invalid float"},
        {"HILLS,8,8,1.5,1,1,1,0,2,1,10,10,2,MANY,TREES.3DS",
         "definition file:2: PARAM value 14 (placement shift): \"MANY\" is an invalid integer"},
        // Colours and noise are not read for a named material, the shift not without a model.
        {"HILLS,8,8,1.5,RED,GREEN,BLUE,SOME,2,ROCK,10,10,2,MANY", ""},
        {"HILLS,8,8,HILLS.TEX,1,1,1,0,2,1,10,10,2,MANY,REPLACE", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        freshState();
        MaterialList = {{"ROCK", false, 5}};
        ParseRun run = parse(param(c.values) + "[3DS]\nSCENENAME=TREES.3DS\n");
        if (*c.error) {
            EXPECT_FALSE(run.result.ok);
            EXPECT_EQ(run.result.error, c.error);
            EXPECT_TRUE(TerrainList.empty());
            EXPECT_TRUE(SceneList.empty());
        } else {
            EXPECT_TRUE(run.result.ok) << run.result.error;
            EXPECT_EQ(TerrainList.size(), 1u);
            EXPECT_EQ(SceneList.size(), 2u);
        }
    }
}

// A .TEX height map is the grey of the program's picture; the texture is made from
// what the program left in buffer 3.
TEST_F(TerrainSetup, HeightsFromATextureProgram) {
    workFolder();
    // fill 4 with (30, 60, 90), fill 3 with (200, 100, 0).
    writeProgram("FLAT.TEX", {{4, {4, 30, 60, 90}}, {4, {3, 200, 100, 0}}});
    ParseRun run = parse(param("PLAIN,8,8,FLAT.TEX,1,0.5,1,0,2,1,10,10,2,0"));
    ASSERT_TRUE(run.result.ok) << run.result.error;
    const LodTerrain& t = TerrainList[0];
    EXPECT_EQ(t.heights, std::vector<uint8_t>(64, 60));
    EXPECT_EQ(t.errors[4 + 4 * 8], 0);
    ASSERT_EQ(uploads().size(), 1u);
    // Buffer 3 scaled by (1, 0.5, 1) minus fractal noise: never above (200, 50, 0).
    const std::vector<uint8_t>& rgb = uploads()[0].rgb;
    for (size_t i = 0; i < 64; ++i) {
        EXPECT_LE(rgb[3 * i], 200);
        EXPECT_LE(rgb[3 * i + 1], 50);
        EXPECT_EQ(rgb[3 * i + 2], 0);
    }
    // A program that cannot be found runs as an empty one: a flat map at 0.
    freshState();
    run = parse(param("PLAIN,8,8,NOWHERE.TEX,1,1,1,0,2,1,10,10,2,0"));
    ASSERT_TRUE(run.result.ok);
    EXPECT_EQ(TerrainList[0].heights, std::vector<uint8_t>(64, 0));
}

// The same definition builds the same terrain byte for byte, and everything drawn
// before a terrain moves it.
TEST_F(TerrainSetup, SameFileSameTerrain) {
    const std::string text = param("HILLS,64,64,20,1,0.8,0.6,0.5,2,0.7,10,10,2,2,TREES.3DS");
    auto build = [&](int earlierDraws) {
        freshState();
        for (int i = 0; i < earlierDraws; ++i) runtimeRandomInt(10);
        EXPECT_TRUE(parse(text).result.ok);
        return TerrainList.at(0);
    };
    const LodTerrain a = build(0), b = build(0), c = build(1);
    EXPECT_EQ(a.heights, b.heights);
    EXPECT_EQ(a.errors, b.errors);
    EXPECT_EQ(a.objectMap, b.objectMap);
    EXPECT_NE(a.heights, c.heights);
}

// The first noise of a production draws seed 0, which keeps the texture generator's
// seed: what the materials' programs left decides the heights.
TEST_F(TerrainSetup, FirstNoiseCarriesOnTheTextureSeed) {
    const std::string text = param("HILLS,32,32,20,1,1,1,0,2,1,10,10,2,0");
    freshState(0u);
    ASSERT_TRUE(parse(text).result.ok);
    const std::vector<uint8_t> unseeded = TerrainList[0].heights;
    EXPECT_EQ(unseeded, std::vector<uint8_t>(unseeded.size(), 0));
    freshState(99u);
    ASSERT_TRUE(parse(text).result.ok);
    EXPECT_NE(TerrainList[0].heights, unseeded);
}

// fels.3ds (assimp-testmodels) has no keyframer: its objects come with empty tracks
// and leave the set-up with one resting key at frame 0.
TEST_F(TerrainSetup, ModelWithoutKeyframerGetsRestingKeys) {
    const char* fels = "/usr/share/assimp/models/3DS/fels.3ds";
    if (!std::filesystem::exists(fels)) GTEST_SKIP() << "assimp-testmodels is not installed";
    Scene file;
    std::ifstream in(fels, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_TRUE(load3dsBytes(bytes.data(), bytes.size(), file).ok);
    ASSERT_FALSE(file.objects.empty());
    ASSERT_EQ(file.objects[0].asset.positionTrack.count, 0);
    models()["FELS.3DS"] = file;
    ParseRun run = parse(param("ROCKS,64,64,30,1,1,1,0,2,1,10,10,2,0,FELS.3DS"));
    ASSERT_TRUE(run.result.ok) << run.result.error;
    const Scene& s = SceneList[0];
    ASSERT_EQ(s.objects.size(), file.objects.size() + 1);
    for (size_t i = 0; i + 1 < s.objects.size(); ++i) {
        const Object& o = s.objects[i];
        ASSERT_EQ(o.asset.positionTrack.count, 1);
        ASSERT_EQ(o.asset.positionTrack.keys.size(), 1u);
        EXPECT_EQ(o.asset.positionTrack.keys[0].frame, 0);
        expectVec(o.asset.positionTrack.keys[0].value, {0, 0, 0});
        ASSERT_EQ(o.asset.scaleTrack.keys.size(), 1u);
        expectVec(o.asset.scaleTrack.keys[0].value, {1, 1, 1});
        ASSERT_EQ(o.asset.rotationTrack.keys.size(), 1u);
        EXPECT_EQ(o.asset.rotationTrack.keys[0].q.w, 1.0f);
        // Evaluating the track gives the rest pose, not the value it had before.
        Quaternion q{0, 0, 0, 1};
        rotationTrackEvaluate(o.asset.rotationTrack, 12, q);
        EXPECT_EQ(q.w, 1.0f);
        EXPECT_EQ(q.z, 0.0f);
    }
}
