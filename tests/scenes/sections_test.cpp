// The scene-section reader: scene keys, selection by pattern, lights, particle
// systems, bad numbers, terrains, and the order in which scenes are set up.
#include <gtest/gtest.h>

#include <functional>

#include "scene_fixture.h"

using namespace scenefix;

namespace {

class Sections : public ::testing::Test {
protected:
    void SetUp() override {
        standardMaterials();
        models().clear();
        Scene city;
        city.objects = {object("Car01"), object("SCAR"), object("Ca_r"), dummy()};
        city.lights = {light("OMNI01", {1, 2, 3}, {0.1f, 0.2f, 0.3f}), light("Omni02", {4, 5, 6}, {0.4f, 0.5f, 0.6f}),
                       light("SPOT", {7, 8, 9}, {0.7f, 0.8f, 0.9f})};
        models()["CITY.3DS"] = city;
    }
};

}  // namespace

TEST_F(Sections, SceneKeysSetTheScene) {
    const struct {
        const char* lines;
        std::function<void(const Scene&)> check;
    } cases[] = {
        {"AMBIENT=0.25,0.5,0.75",
         [](const Scene& s) {
             EXPECT_EQ(s.ambient, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
             EXPECT_TRUE(s.ambientOn);
         }},
        {"AMBIENT", [](const Scene& s) { EXPECT_FALSE(s.ambientOn); }},
        // One or two values: skipped.
        {"AMBIENT=0.5,0.5", [](const Scene& s) { EXPECT_TRUE(s.ambientOn); }},
        {"SHADOW=1\nADDSHADOW=0.5\nSHADOWSTRENGTH=0.8",
         [](const Scene& s) {
             EXPECT_TRUE(s.shadow);
             EXPECT_TRUE(s.addShadow);
             EXPECT_FLOAT_EQ(s.shadowStrength, 0.8f);
         }},
        {"SHADOW=0", [](const Scene& s) { EXPECT_FALSE(s.shadow); }},
        {"FOG=0.1,0.2,0.3,0.04,5,80",
         [](const Scene& s) {
             EXPECT_TRUE(s.fogOn);
             EXPECT_EQ(s.fogColour, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
             EXPECT_FLOAT_EQ(s.fogDensity, 0.04f);
             EXPECT_FLOAT_EQ(s.fogStart, 5.0f);
             EXPECT_FLOAT_EQ(s.fogEnd, 80.0f);
         }},
        {"FOG=0.1,0.2,0.3,0.04,5",
         [](const Scene& s) {
             EXPECT_FALSE(s.fogOn);
             EXPECT_FLOAT_EQ(s.fogStart, 10.0f);
             EXPECT_FLOAT_EQ(s.fogEnd, 50.0f);
         }},
        // No terrain of that name: the index stays.
        {"LODTERRAIN=HILLS", [](const Scene& s) { EXPECT_EQ(s.terrainIndex, -1); }},
        {"UNKNOWN=1,2,3", [](const Scene& s) { EXPECT_EQ(s.objects.size(), 4u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ParseRun run = parse(std::string("[3DS]\nSCENENAME=CITY.3DS\n") + c.lines + "\n");
        ASSERT_TRUE(run.result.ok) << run.result.error;
        ASSERT_EQ(SceneList.size(), 1u);
        EXPECT_EQ(SceneList[0].name, "CITY.3DS");
        c.check(SceneList[0]);
    }
}

TEST_F(Sections, PatternsSelectBySubstringOfTheUpperCaseName) {
    parse("[3DS]\nSCENENAME=CITY.3DS\n[OBJS]\nSHADOW=1\nCURRENTOBJ=CAR\nSURFACE=1,2,3,4,5,6,7,8,9,10\n");
    // Before any CURRENTOBJ nothing is selected.
    for (const Object& o : SceneList[0].objects) EXPECT_FALSE(o.effects.castsShadow) << o.asset.name;
    EXPECT_EQ(objectNamed("Car01").effects.surface[9], 10.0f);
    EXPECT_EQ(objectNamed("SCAR").effects.surface[0], 1.0f);
    EXPECT_EQ(objectNamed("Ca_r").effects.surface[0], 1.0f);  // the default
    EXPECT_FLOAT_EQ(objectNamed("Ca_r").effects.surface[9], 0.1f);

    // CURRENTLIGHT and CURRENTOBJ share the pattern: a light pattern selects objects.
    parse("[3DS]\nSCENENAME=CITY.3DS\n[LIGHTS]\nCURRENTLIGHT=_R\n[OBJS]\nSURFACE=2,2,2,2,2,2,2,2,2,2\n");
    EXPECT_EQ(objectNamed("Ca_r").effects.surface[0], 2.0f);
    EXPECT_EQ(objectNamed("Car01").effects.surface[0], 1.0f);

    // Dummies are selected like meshes.
    parse("[3DS]\nSCENENAME=CITY.3DS\n[OBJS]\nCURRENTOBJ=DUMMY\nSURFACE=3,3,3,3,3,3,3,3,3,3\n");
    EXPECT_EQ(objectNamed("$$$DUMMY").effects.surface[0], 3.0f);
}

TEST_F(Sections, LightKeysActOnTheSelectedLights) {
    MaterialList.push_back({"STONE", false, 21});  // a second STONE: the light key takes the last one
    parse("[3DS]\nSCENENAME=CITY.3DS\n[LIGHTS]\nCURRENTLIGHT=OMNI\nPULSATE=1,0.5,2\nPULSATE=3,0.5,4\n"
          "TEXTUREMAP=STONE,GLASS\nSIZE=2.5\nTEXTUREMAP=NOTHING,NOTHING\nCURRENTLIGHT=SPOT\nPULSATE=1,0.25,1\n");
    const std::vector<Light>& l = SceneList[0].lights;
    // The k-th light selected since CURRENTLIGHT gets phase k x step, counting on across lines.
    EXPECT_FLOAT_EQ(l[0].pulsePhase, 1.5f);
    EXPECT_FLOAT_EQ(l[1].pulsePhase, 2.0f);
    EXPECT_FLOAT_EQ(l[0].pulseFrequency, 3.0f);
    EXPECT_FLOAT_EQ(l[1].pulseAmplitude, 4.0f);
    EXPECT_FLOAT_EQ(l[2].pulsePhase, 0.25f);  // CURRENTLIGHT starts counting again
    EXPECT_EQ(l[0].streakTexture, 21u);
    EXPECT_EQ(l[1].glowTexture, 12u);
    EXPECT_FLOAT_EQ(l[1].glowSize, 2.5f);
    EXPECT_EQ(l[2].streakTexture, 0u);
    EXPECT_FLOAT_EQ(l[2].glowSize, 1.0f);

    // Two PULSATE lines with two lights: phases 0.5, 1.0, then 1.5, 2.0.
    parse("[3DS]\nSCENENAME=CITY.3DS\n[LIGHTS]\nCURRENTLIGHT=OMNI\nPULSATE=1,0.5,2\n");
    EXPECT_FLOAT_EQ(SceneList[0].lights[0].pulsePhase, 0.5f);
    EXPECT_FLOAT_EQ(SceneList[0].lights[1].pulsePhase, 1.0f);
}

TEST_F(Sections, ParticleSystemsStartAtTheirLightsOrAtTheGivenPlace) {
    const std::string rest = ",0.1,0.2,0.3,0,1,0,0,-0.01,0,100,50,10,0.5,1,0.2,0,1\n";
    parse("[3DS]\nSCENENAME=CITY.3DS\nPARSYS=OMNI,GLASS,?,0.5,?" + rest);
    ASSERT_EQ(SceneList[0].particleSystems.size(), 2u);
    EXPECT_EQ(SceneList[0].particleSystems[1].name, "Omni02");
    // "O" is in all three names: one system at each light.
    parse("[3DS]\nSCENENAME=CITY.3DS\nPARSYS=O,GLASS,?,0.5,?" + rest);
    ASSERT_EQ(SceneList[0].particleSystems.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const ParticleSystem& p = SceneList[0].particleSystems[i];
        const Light& l = SceneList[0].lights[i];
        EXPECT_EQ(p.name, l.name);
        EXPECT_TRUE(vec3Equal(p.emitter, l.position));
        EXPECT_EQ(p.colour[0], l.colour[0]);  // "?" takes the light's component
        EXPECT_EQ(p.colour[1], 0.5f);
        EXPECT_EQ(p.texture, 12u);
        EXPECT_EQ(p.particles.size(), 100u);
        EXPECT_EQ(p.lifetime, 50);
        EXPECT_EQ(p.randomLifetime, 10);
        EXPECT_TRUE(p.invertGrowth);
        EXPECT_FALSE(p.viewTest);
        EXPECT_TRUE(vec3Equal(p.gravity, v3(0, -0.01f, 0)));
    }

    // No light matches: one system at values 5-7 named by the pattern; a missing
    // material takes the last one; value 20 computes the view box.
    parse("[3DS]\nSCENENAME=CITY.3DS\nPARSYS=NOLIGHT,MISSING,1,0.5,0,5,6,7,0,0,0,0,0,0,3,10,0,1,0,0,1,0\n");
    ASSERT_EQ(SceneList[0].particleSystems.size(), 1u);
    const ParticleSystem& p = SceneList[0].particleSystems[0];
    EXPECT_EQ(p.name, "NOLIGHT");
    EXPECT_TRUE(vec3Equal(p.emitter, v3(5, 6, 7)));
    EXPECT_EQ(p.texture, 13u);
    EXPECT_TRUE(p.viewTest);
    EXPECT_FALSE(p.invertGrowth);
    EXPECT_EQ(p.corners[0].x, 5.0f);
    EXPECT_EQ(p.textureEnv, GLenum(GL_MODULATE));

    // Without any material there is no last one to fall back on: texture 0.
    MaterialList.clear();
    parse("[3DS]\nSCENENAME=CITY.3DS\nPARSYS=NOLIGHT,MISSING,1,1,1,0,0,0,0,0,0,0,0,0,3,10,0,1,0,0,0,0\n");
    EXPECT_EQ(SceneList[0].particleSystems[0].texture, 0u);
}

TEST_F(Sections, ParticleCountsAndSpreadsAreHeldToWhatCanBeMade) {
    const struct {
        const char* count;
        const char* spread;
        size_t particles;
    } cases[] = {{"-5", "1", 0}, {"2000000000", "1", size_t(MaxSystemParticles)}, {"4", "-3", 4}, {"4", "1E30", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ParseRun run = parse(std::string("[3DS]\nSCENENAME=CITY.3DS\nPARSYS=X,STONE,1,1,1,0,0,0,0,0,0,0,0,0,") + c.count +
                        ",2147483647,2147483647,1," + c.spread + "," + c.spread + ",1,0\n");
        ASSERT_TRUE(run.result.ok);
        const ParticleSystem& p = SceneList[0].particleSystems[0];
        EXPECT_EQ(p.particles.size(), c.particles);
        EXPECT_TRUE(p.viewTest);
    }
}

TEST_F(Sections, ValuesThatAreNoNumbersStopTheReading) {
    const struct {
        const char* lines;
        const char* error;
    } cases[] = {
        {"[3DS]\nSCENENAME=CITY.3DS\nSHADOWSTRENGTH=STRONG\n",
         "scr\\scriptqr.ini:3: SHADOWSTRENGTH value 1 (strength): \"STRONG\" is an invalid float"},
        {"[3DS]\nSCENENAME=CITY.3DS\nMORPH=1.5\n", "scr\\scriptqr.ini:3: MORPH value 1 (frames): \"1.5\" is an invalid integer"},
        // "?" is a light's colour only when a light matches.
        {"[3DS]\nSCENENAME=CITY.3DS\nPARSYS=NOLIGHT,STONE,?,1,1,0,0,0,0,0,0,0,0,0,3,10,0,1,0,0,0,0\n",
         "scr\\scriptqr.ini:3: PARSYS value 3 (colour): \"?\" is an invalid float"},
        {"[3DS]\nSCENENAME=CITY.3DS\n[OBJS]\nCURRENTOBJ=CAR\nFLEX=1,1,1,1,1,0,0,0,1,1,FIVE\n",
         "scr\\scriptqr.ini:5: FLEX value 11 (subdivisions): \"FIVE\" is an invalid integer"},
        {"[LODTERRAIN]\nPARAM=HILLS,WIDE,64,1,1,1,1,0,2,0.5,10,10,2,0\n",
         "scr\\scriptqr.ini:2: PARAM value 2 (width): \"WIDE\" is an invalid integer"},
        // Lines are counted as an editor counts them: comments, empty lines and all.
        {"[3DS]\n// the city\n\n  SCENENAME=CITY.3DS\n[LIGHTS]\nCURRENTLIGHT=OMNI // both\nSIZE=NAN\n",
         "scr\\scriptqr.ini:7: SIZE value 1 (size): \"NAN\" is an invalid float"},
        {"[3DS]\nSCENENAME=CITY.3DS\n[OBJS]\nCURRENTOBJ=CAR\nFURMAP=STONE,8,0.3,X,30,0,0,-1\n",
         "scr\\scriptqr.ini:5: FURMAP value 4 (fur): \"X\" is an invalid float"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ParseRun run = parse(std::string(c.lines) + "[3DS]\nSCENENAME=CITY.3DS\n");
        EXPECT_FALSE(run.result.ok);
        EXPECT_EQ(run.result.error, c.error);
        EXPECT_LE(SceneList.size(), 1u);  // nothing after the bad line is read
    }
}

// Each terrain line makes a scene of its own that takes the keys below it; a [3DS]
// scene shows a terrain by its name. (Terrains are built without uploads here.)
TEST_F(Sections, TerrainLinesMakeScenesThatLaterScenesName) {
    ParseRun run = parse("[LODTERRAIN]\nPARAM=HILLS,8,8,1.5,1,1,1,0,2,0.5,10,10,2,0\n"
                         "PARAM=DALES,8,8,1.5,1,1,1,0,2,STONE,10,10,2,0,REPLACE\n"
                         "[OBJS]\nCURRENTOBJ=ALES\nSURFACE=1,2,3,4,5,6,7,8,9,10\n"
                         "[LODTERRAIN]\nPARAM=SHORT,64,64\n"
                         "[3DS]\nSCENENAME=CITY.3DS\nLODTERRAIN=DALES\n"
                         "[3DS]\nSCENENAME=CITY.3DS\nLODTERRAIN=NOWHERE\n");
    ASSERT_TRUE(run.result.ok) << run.result.error;
    EXPECT_EQ(run.result.scenesCreated, 4);
    ASSERT_EQ(SceneList.size(), 4u);
    ASSERT_EQ(TerrainList.size(), 2u);
    EXPECT_EQ(SceneList[0].name, "HILLS");
    EXPECT_EQ(SceneList[1].name, "DALES");
    // [OBJS] below the second line acts on DALES's terrain object.
    EXPECT_EQ(SceneList[1].objects.back().effects.surface[9], 10.0f);
    EXPECT_NE(SceneList[0].objects.back().effects.surface[9], 10.0f);
    EXPECT_EQ(TerrainList[1].sceneIndex, 1);
    EXPECT_EQ(SceneList[2].terrainIndex, 1);
    EXPECT_EQ(SceneList[3].terrainIndex, -1);
    EXPECT_EQ(TerrainOwnedScenes, (std::vector<int32_t>{0, 1}));
}

// A scene is set up when the next [3DS] or [LODTERRAIN] header comes, a second
// SCENENAME starts, or the file ends; keys after that are not applied to it.
TEST_F(Sections, ScenesAreSetUpBeforeTheNextOneStarts) {
    Scene solid;
    solid.objects = {tetrahedron("BALL")};
    models()["BALL.3DS"] = solid;
    ParseRun run = parse("[3DS]\nSCENENAME=BALL.3DS\n[OBJS]\nCURRENTOBJ=BALL\nSHADOW=1\n"
                    "[3DS]\nSHADOW=1\n[OBJS]\nFLEX=1,1,1,1,1,0,0,0,0.1,1,5\n"
                    "[3DS]\nSCENENAME=CITY.3DS\nSCENENAME=BALL.3DS\nSHADOWSTRENGTH=0.25\n");
    ASSERT_TRUE(run.result.ok);
    ASSERT_EQ(SceneList.size(), 3u);
    EXPECT_EQ(run.result.scenesCreated, 3);
    // The first scene was set up at the second header: its caster has an edge list,
    // and the keys between that header and the next SCENENAME were refused.
    const Object& ball = SceneList[0].objects[0];
    EXPECT_EQ(ball.derived.edgeCount, 6);
    EXPECT_FALSE(SceneList[0].shadow);
    EXPECT_FALSE(ball.effects.flex.on);
    EXPECT_NE(run.messages.find("scr\\scriptqr.ini:7: SHADOW: comes after scene \"BALL.3DS\" was set up"),
              std::string::npos)
        << run.messages;
    EXPECT_NE(run.messages.find("scr\\scriptqr.ini:9: FLEX: comes after"), std::string::npos) << run.messages;
    // Two SCENENAMEs in one section: each scene set up, keys after the second act on it.
    EXPECT_TRUE(SceneList[1].objects[0].derived.frustumTest);
    EXPECT_FLOAT_EQ(SceneList[2].shadowStrength, 0.25f);
    EXPECT_FLOAT_EQ(SceneList[1].shadowStrength, 0.5f);
    // The file's end sets the last scene up.
    EXPECT_TRUE(SceneList[2].objects[0].derived.frustumTest);
}

TEST_F(Sections, KeysBeforeAnySceneAndOtherSectionsAreSkipped) {
    ParseRun run = parse("[OBJS]\nCURRENTOBJ=CAR\nSHADOW=1\n[MATERIALS]\nSCENENAME=CITY.3DS\n[SPRITES]\nX=1\n");
    ASSERT_TRUE(run.result.ok);
    EXPECT_TRUE(SceneList.empty());
    // A model the loader cannot find gives an empty scene.
    run = parse("[3DS]\nSCENENAME=NOWHERE.3DS\n[OBJS]\nCURRENTOBJ=A\nSHADOW=1\n");
    ASSERT_EQ(SceneList.size(), 1u);
    EXPECT_TRUE(SceneList[0].objects.empty());
}
