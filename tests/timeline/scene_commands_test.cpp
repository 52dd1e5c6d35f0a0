// The SCENE3D commands run through the command table on small scene records:
// selection, RENDER's order and terrain skip, FOG, CAM, LIGHT, PARSYS, FUR, OBJCOPY
// and OBJDISTORT with their edge cases.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/fur_history.h"
#include "render/random.h"
#include "script_builders.h"
#include "timeline/command_table.h"
#include "timeline/scene_commands.h"

namespace {
// Runs one SCENE3D effect at local time t through the command table.
void run(const char* command, std::vector<Param> params, int32_t t = 10) {
    // The helper builds a one-track script and calls the handler found in the command table at
    // local time t, with t - 1 as the previous time. No frame or window fields are set.
    TimelineScript script;
    script.endFrame = 1000;
    script.tracks = {trackOn(0, 0, 100, {effect("SCENE3D", command, std::move(params))})};
    EffectCall call;
    call.timeline = &script;
    call.track = &script.tracks[0];
    call.effect = &script.tracks[0].effects[0];
    call.localTime = t;
    call.previousLocalTime = t - 1;
    CommandHandler h = findCommand("SCENE3D", command);
    // A failed ASSERT ends only this helper; the calling test goes on.
    ASSERT_NE(h, nullptr) << command;
    h(call);
}

// The object is one triangle with upward normals. It is marked visible in its last frame, which
// OBJDISTORT requires.
Object meshObject(const char* name) {
    Object o;
    o.asset.name = name;
    o.asset.vertexCount = 3;
    o.asset.faceCount = 1;
    o.asset.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    o.asset.vertexNormals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    o.asset.faces = {0, 1, 2};
    o.asset.faceNormals = {{0, 0, 1}};
    o.lastFrame.visible = true;
    return o;
}

// Particle k sits at x = k with life 1000 + k, so tests can tell which old particles survive a
// resize.
ParticleSystem systemOf(const char* name, int32_t count) {
    ParticleSystem s;
    s.name = name;
    s.particles.resize(size_t(count));
    for (int32_t k = 0; k < count; ++k) {
        s.particles[size_t(k)].position = {float(k), 0, 0};
        s.particles[size_t(k)].life = 1000 + k;
    }
    s.particleCount = count;
    return s;
}

// Two scenes with "CITY" in their names and one other.
class SceneCommands : public ::testing::Test {
protected:
    // Each scene has the same objects, cameras and lights. Its only particle system is named
    // Omni01, so PNAME OMNI selects it, just as LNAME OMNI selects light Omni01.
    void SetUp() override {
        SceneList.clear();
        for (const char* name : {"CITY.3DS", "PARK.3DS", "CITY2.3DS"}) {
            Scene s;
            s.name = name;
            s.objects = {meshObject("Car01"), meshObject("Tree")};
            Camera a, b;
            a.name = "Camera01";
            b.name = "CamTop";
            s.cameras = {a, b};
            Light l1, l2;
            l1.name = "Omni01";
            l2.name = "Spot";
            s.lights = {l1, l2};
            s.particleSystems = {systemOf("Omni01", 100)};
            SceneList.push_back(std::move(s));
        }
    }
    void TearDown() override { SceneList.clear(); }
};

std::vector<std::string> drawn;
// Each draw is recorded as name@frame/previous, so both the order and the frames passed can be
// compared.
void recordDraw(Scene& s, int32_t frame, int32_t previous) {
    drawn.push_back(s.name + "@" + std::to_string(frame) + "/" + std::to_string(previous));
}
}  // namespace

// Only the object name is upper-cased, never the text. So "car" against "Car" fails, because "CAR"
// does not contain "Car". An empty text or an empty name never matches.
TEST(SceneSelection, NamesMatchAsTheCommandsSay) {
    struct Case {
        const char* name;
        const char* text;
        bool contains, equals;
    } cases[] = {
        {"Car01", "CAR", true, false},     {"SCAR", "CAR", true, false},  {"Ca_r", "CAR", false, false},
        {"Camera01", "CAMERA01", true, true}, {"camera01x", "CAMERA01", true, false},
        {"Car01", "", false, false},       {"", "A", false, false},       {"car", "Car", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upperNameContains(c.name, c.text), c.contains) << c.name << " / " << c.text;
        EXPECT_EQ(upperNameEquals(c.name, c.text), c.equals) << c.name << " / " << c.text;
    }
    // Scene names are compared as they are (the definition file upper-cases them).
    EXPECT_TRUE(nameContains("CITY.3DS", "CITY"));
    EXPECT_FALSE(nameContains("CITY.3DS", "city"));
    EXPECT_FALSE(nameContains("CITY.3DS", ""));
}

// Matches are drawn in SceneList order with the caller's frame and previous frame. terrainScenes
// lists scene indices to skip, so {0} drops CITY.3DS.
TEST_F(SceneCommands, RenderDrawsEveryMatchInTableOrderAndSkipsTerrainScenes) {
    drawn.clear();
    renderMatchingScenes("CITY", 141, 140, {}, recordDraw);
    EXPECT_EQ(drawn, (std::vector<std::string>{"CITY.3DS@141/140", "CITY2.3DS@141/140"}));
    drawn.clear();
    const int32_t terrainScenes[] = {0};
    renderMatchingScenes("CITY", 5, 5, terrainScenes, recordDraw);
    EXPECT_EQ(drawn, (std::vector<std::string>{"CITY2.3DS@5/5"}));
    drawn.clear();
    renderMatchingScenes("", 5, 5, {}, recordDraw);
    renderMatchingScenes("NOWHERE", 5, 5, {}, recordDraw);
    EXPECT_TRUE(drawn.empty());
}

// CITY matches scenes 0 and 2 but not PARK. LIGHT changes only lights whose upper-cased name
// contains OMNI, leaving the default glow size of 1 on the rest.
TEST_F(SceneCommands, FogAndLightChangeTheSelectedRecordsOnly) {
    run("FOG", {txt("NAME", "CITY"), num("ENABLE", 1), num("R", 0.1f), num("G", 0.2f), num("B", 0.3f),
                num("START", 4), num("END", 40), num("DENSITY", 0.7f)});
    for (size_t i : {0u, 2u}) {
        const Scene& s = SceneList[i];
        EXPECT_TRUE(s.fogOn);
        EXPECT_EQ(s.fogColour, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
        EXPECT_EQ(s.fogStart, 4);
        EXPECT_EQ(s.fogEnd, 40);
        EXPECT_FLOAT_EQ(s.fogDensity, 0.7f);
    }
    EXPECT_FALSE(SceneList[1].fogOn);

    run("LIGHT", {txt("NAME", "PARK"), txt("LNAME", "OMNI"), num("R", 1), num("G", 0.5f), num("B", 0),
                  num("SIZE", 3)});
    EXPECT_EQ(SceneList[1].lights[0].colour, (std::array<float, 3>{1, 0.5f, 0}));
    EXPECT_EQ(SceneList[1].lights[0].glowSize, 3);
    EXPECT_EQ(SceneList[1].lights[1].glowSize, 1);  // "Spot" does not contain OMNI
    EXPECT_EQ(SceneList[0].lights[0].glowSize, 1);  // another scene
}

// CNAME must equal the whole upper-cased camera name. On no match, neither the active camera nor
// any zScale changes.
TEST_F(SceneCommands, CamTakesTheFirstExactMatchOrChangesNothing) {
    run("CAM", {txt("NAME", "PARK"), txt("CNAME", "CAMTOP"), num("ZSCALE", 2)});
    EXPECT_EQ(SceneList[1].activeCamera, 1);
    EXPECT_EQ(SceneList[1].cameras[1].zScale, 2);
    // A substring is not a match; nothing changes, not even the z scale.
    run("CAM", {txt("NAME", "PARK"), txt("CNAME", "CAMERA"), num("ZSCALE", 5)});
    run("CAM", {txt("NAME", "PARK"), txt("CNAME", ""), num("ZSCALE", 5)});
    EXPECT_EQ(SceneList[1].activeCamera, 1);
    EXPECT_EQ(SceneList[1].cameras[0].zScale, 1);
    EXPECT_EQ(SceneList[1].cameras[1].zScale, 2);
    EXPECT_EQ(SceneList[0].activeCamera, 0);
}

namespace {
// These settings put the emitter at (10, 20, 30) with velocity (1, 0, 0), lifetime 30 plus random
// 10, RPOS 2, RVEC 0.5 and BLENDFUNC 2. PARK and OMNI select system Omni01 of scene 1.
std::vector<Param> parsysParams(float amount, float r, float enable = 1) {
    return {txt("NAME", "PARK"), txt("PNAME", "OMNI"), num("AMOUNT", amount), num("LIFETIME", 30),
            num("RLIFETIME", 10), num("RPOS", 2), num("RVEC", 0.5f), num("ENABLE", enable), num("SIZE", 0.3f),
            num("R", r), num("G", 0.5f), num("B", 0), num("XPOS", 10), num("YPOS", 20), num("ZPOS", 30),
            num("XVEC", 1), num("YVEC", 0), num("ZVEC", 0), num("BLENDFUNC", 2)};
}
}  // namespace

// Raising 100 to 150 keeps particles 0 to 99 as they were and seeds 50 new ones. RPOS 2 gives x in
// 10 plus or minus 1, and RVEC 0.5 gives velocity x in 1 plus or minus 0.25. A negative R draws a
// separate red for each particle, and BLENDFUNC 2 gives ONE, ONE.
TEST_F(SceneCommands, ParSysRaisingTheAmountKeepsTheOldParticlesAndSeedsTheNew) {
    const std::vector<Particle> before = SceneList[1].particleSystems[0].particles;
    run("PARSYS", parsysParams(150, -1));
    const ParticleSystem& s = SceneList[1].particleSystems[0];
    ASSERT_EQ(s.particleCount, 150);
    ASSERT_EQ(s.particles.size(), 150u);
    for (size_t k = 0; k < 100; ++k) {
        EXPECT_EQ(s.particles[k].position.x, before[k].position.x);
        EXPECT_EQ(s.particles[k].life, before[k].life);
    }
    bool redsDiffer = false;
    for (size_t k = 100; k < 150; ++k) {
        const Particle& p = s.particles[k];
        EXPECT_GT(p.position.x, 10 - 1.0f - 1e-4f);  // emitter +- RPOS / 2
        EXPECT_LE(p.position.x, 10 + 1.0f);
        EXPECT_GE(p.velocity.x, 1 - 0.25f - 1e-4f);
        EXPECT_LE(p.velocity.x, 1 + 0.25f);
        EXPECT_GE(p.life, 0);
        EXPECT_LT(p.life, 40);  // random(LIFETIME + RLIFETIME)
        EXPECT_GE(p.colour[0], 0.0f);  // negative R: random in [0, 1)
        EXPECT_LT(p.colour[0], 1.0f);
        EXPECT_FLOAT_EQ(p.colour[1], 0.7f);  // G 0.5 gives 0.7
        redsDiffer |= p.colour[0] != s.particles[100].colour[0];
    }
    EXPECT_TRUE(redsDiffer);
    EXPECT_EQ(s.emitter.y, 20);
    EXPECT_EQ(s.lifetime, 30);
    EXPECT_EQ(s.randomLifetime, 10);
    EXPECT_EQ(s.blendSrc, GLenum(GL_ONE));
    EXPECT_EQ(s.blendDst, GLenum(GL_ONE));
    // Lowering drops the particles at the end.
    run("PARSYS", parsysParams(40, 0.5f));
    // Lowering to 40 keeps particles 0 to 39, so the last one still has life 1000 + 39.
    EXPECT_EQ(SceneList[1].particleSystems[0].particles.size(), 40u);
    EXPECT_EQ(SceneList[1].particleSystems[0].particles[39].life, 1039);
}

// With ENABLE 0 only the enabled flag changes: the count stays 100, and size and blend keep their
// hand-set values.
TEST_F(SceneCommands, ParSysDisabledKeepsEverythingElse) {
    ParticleSystem& s = SceneList[1].particleSystems[0];
    s.size = 9;
    s.blendSrc = GL_DST_COLOR;
    run("PARSYS", parsysParams(150, 0.5f, 0));
    EXPECT_FALSE(s.enabled);
    EXPECT_EQ(s.particles.size(), 100u);
    EXPECT_EQ(s.size, 9);
    EXPECT_EQ(s.blendSrc, GLenum(GL_DST_COLOR));
}

// A negative amount gives no particles, and a huge one stops at MaxSystemParticles. Lives stay at
// 0 or above even for lifetimes of 2e9 or negative ones.
TEST_F(SceneCommands, ParSysHoldsAmountsAndLivesToWhatASystemCanCarry) {
    struct Case {
        float amount, lifetime, randomLifetime, rpos;
        size_t count;
    } cases[] = {
        {-5, 30, 10, 1, 0},
        {1e9f, 30, 10, 1, size_t(MaxSystemParticles)},
        {3, 2e9f, 2e9f, 1, 3},    // the life span saturates instead of wrapping
        {3, -50, -10, 0, 3},      // random(m <= 0) is 0; RPOS 0 puts them on the emitter
    };
    for (const Case& c : cases) {
        ParticleSystem s = systemOf("X", 0);
        ParticleSettings p;
        p.enabled = true;
        p.amount = c.amount;
        p.lifetime = c.lifetime;
        p.randomLifetime = c.randomLifetime;
        p.randomPosition = c.rpos;
        p.position = {1, 2, 3};
        applyParticleSettings(s, p);
        ASSERT_EQ(s.particles.size(), c.count) << c.amount;
        EXPECT_EQ(s.particleCount, int32_t(c.count));
        for (const Particle& q : s.particles) {
            EXPECT_GE(q.life, 0);
            if (c.rpos == 0) {
                EXPECT_TRUE(vec3Equal(q.position, Vec3{1, 2, 3}));
            }
        }
    }
}

// The box runs from the emitter at x 5 to 5 + 9 x 1 = 14 along the velocity.
TEST_F(SceneCommands, ParSysRecomputesTheViewBoxOfViewTestedSystems) {
    ParticleSystem& s = SceneList[1].particleSystems[0];
    s.viewTest = true;
    ParticleSettings p;
    p.enabled = true;
    p.amount = 100;
    p.lifetime = 10;
    p.velocity = {1, 0, 0};
    p.position = {5, 0, 0};
    applyParticleSettings(s, p);
    EXPECT_EQ(s.corners[0].x, 5);
    EXPECT_EQ(s.corners[7].x, 14);  // ten steps of one unit, the first at the emitter
}

// LAYERS and LAXITY are stored only when there is more than one layer and laxity is not 0; length
// and tip alpha are always stored. Displacement is the given vector times the stored laxity over
// 60, for example 6 x 20 / 60 = 2 in the first case.
TEST_F(SceneCommands, FurChangesLayersOnlyForRealLayersAndLaxity) {
    struct Case {
        float layers, laxity;
        int32_t storedLayers;
        float storedLaxity;
    } cases[] = {
        {1, 30, 10, 20},   // one layer: only length, tip alpha and displacement
        {12, 0, 10, 20},   // laxity 0 likewise
        {12, 30, 12, 30},
        {80, 30, 80, 30},  // no cap off a soft body
    };
    for (const Case& c : cases) {
        Object o = meshObject("FURRY");
        o.effects.fur.layers = 10;
        o.effects.fur.laxity = 20;
        applyFurSettings(o, {c.layers, 0.4f, 0.6f, c.laxity, {6, 0, -3}});
        EXPECT_EQ(o.effects.fur.layers, c.storedLayers) << c.layers << " " << c.laxity;
        EXPECT_EQ(o.effects.fur.laxity, c.storedLaxity);
        EXPECT_FLOAT_EQ(o.effects.fur.length, 0.4f);
        EXPECT_FLOAT_EQ(o.effects.fur.tipAlpha, 0.6f);
        EXPECT_FLOAT_EQ(o.effects.fur.displacement.x, 6 * c.storedLaxity / 60);
        EXPECT_FLOAT_EQ(o.effects.fur.displacement.z, -3 * c.storedLaxity / 60);
        EXPECT_TRUE(o.derived.furHistory.empty());  // not a soft body: no ring
    }
}

// With flex on, 80 layers are stored as 50, and the ring is resized from the 7 slots it had, with
// its index reset to 0.
TEST_F(SceneCommands, FurEightyLayersOnASoftBodyStoresFiftyAndRebuildsTheRingEachRun) {
    Object& o = SceneList[0].objects[0];
    o.effects.flex.on = true;
    o.effects.fur.layers = 10;
    o.effects.fur.laxity = 6;
    o.derived.furHistory.assign(7, o.asset.vertices);  // a ring of another size than the formula's
    o.lastFrame.furHistoryIndex = 5;
    const std::vector<Param> fur = {txt("NAME", "CITY.3DS"), txt("ONAME", "CAR"), num("LAYERS", 80),
                                    num("LENGTH", 0.2f), num("STRENGTH", 0.5f), num("LAXITY", 30)};
    run("FUR", fur);
    EXPECT_EQ(o.effects.fur.layers, 50);
    ASSERT_EQ(o.derived.furHistory.size(), 25u);  // round(50 x 30 / 60)
    EXPECT_EQ(o.lastFrame.furHistoryIndex, 0);

    o.lastFrame.furHistoryIndex = 3;
    o.asset.vertices[1] = {7, 7, 7};
    // Every snapshot holds the current vertices, (7, 7, 7) included, so the ring is refilled from
    // the mesh, not kept.
    run("FUR", fur);  // 80 differs from the stored 50: rebuilt afresh
    EXPECT_EQ(o.lastFrame.furHistoryIndex, 0);
    ASSERT_EQ(o.derived.furHistory.size(), 25u);
    for (const std::vector<Vec3>& snapshot : o.derived.furHistory) EXPECT_TRUE(vec3Equal(snapshot[1], Vec3{7, 7, 7}));

    // A large laxity is held to the slots there are.
    run("FUR", {txt("NAME", "CITY.3DS"), txt("ONAME", "CAR"), num("LAYERS", 50), num("LAXITY", 1e6f)});
    EXPECT_EQ(o.derived.furHistory.size(), size_t(MaxVertexFrames));
}

TEST_F(SceneCommands, ObjCopyStoresWhatItIsGiven) {
    run("OBJCOPY", {txt("NAME", "PARK"), txt("ONAME", "TREE"), num("X", 2), num("Y", -1), num("Z", 1e6f),
                    num("XOFF", 0.5f), num("YOFF", 0), num("ZOFF", -3), num("TEXSCALE", 4)});
    const Object& tree = SceneList[1].objects[1];
    EXPECT_EQ(tree.effects.copies.count, (std::array<float, 3>{2, -1, 1e6f}));
    EXPECT_EQ(tree.effects.copies.spacing, (std::array<float, 3>{1.5f, 1, -2}));
    EXPECT_EQ(tree.effects.copies.textureScale, 4);
    EXPECT_EQ(SceneList[1].objects[0].effects.copies.textureScale, 0);  // Car01
}

// OBJCOPY and PARSYS run every frame: what would take a scene past its limits
// (render/frame_budget.h) is held to them, and said once per effect and object.
TEST_F(SceneCommands, ObjCopyAndParSysAreHeldToTheScenesLimits) {
    // A count c makes 2c + 1 copies along an axis, so 16 on each axis is 33 x 33 x 33 x 65000
    // faces. The held {0, 1, 1} is 1 x 3 x 3 x 65000 = 585000. For particles, the other systems
    // carry 4 x 20000 + 5000 = 85000, which leaves 15000 of the 100000 for Omni01.
    Scene& park = SceneList[1];
    park.objects[0].effects.copies.count = {1, 0, 0};  // three copies of one face
    park.objects[1].asset.faceCount = 65000;
    for (const char* name : {"Omni02", "Omni03", "Omni04", "Omni05"}) park.particleSystems.push_back(systemOf(name, 20000));
    park.particleSystems.push_back(systemOf("Spot", 5000));

    TimelineScript script;
    script.endFrame = 1000;
    script.tracks = {trackOn(0, 0, 100,
                             {effect("SCENE3D", "OBJCOPY",
                                     {txt("NAME", "PARK"), txt("ONAME", "TREE"), num("X", 16), num("Y", 16),
                                      num("Z", 16), num("TEXSCALE", 1)}),
                              effect("SCENE3D", "PARSYS", parsysParams(20000, 0.5f))})};
    // Both effects run twice, yet the expected text holds one message for each.
    testing::internal::CaptureStderr();
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < 2; ++k) {
            EffectCall call;
            call.timeline = &script;
            call.track = &script.tracks[0];
            call.effect = &script.tracks[0].effects[k];
            call.localTime = 10;
            findCommand("SCENE3D", call.effect->command.c_str())(call);
        }
    const std::string messages = testing::internal::GetCapturedStderr();

    EXPECT_EQ(park.objects[1].effects.copies.count, (std::array<float, 3>{0, 1, 1}));
    EXPECT_EQ(park.objects[0].effects.copies.count, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(SceneList[0].objects[1].effects.copies.count, (std::array<float, 3>{0, 0, 0}));  // another scene
    EXPECT_EQ(park.particleSystems[0].particleCount, 15000);
    EXPECT_EQ(park.particleSystems[0].particles.size(), 15000u);
    const std::string copy =
        "timeline: track 0, effect 0 SCENE3D OBJCOPY: scene \"PARK.3DS\": object \"Tree\": a COPY grid of 33 x 33 x "
        "33 copies of 65000 faces makes 2335905000 polygons; the grids of a scene may make 1000000 in all and the "
        "others make 3; held to 1 x 3 x 3 copies\n";
    const std::string particles =
        "timeline: track 0, effect 1 SCENE3D PARSYS: scene \"PARK.3DS\": system \"Omni01\": 20000 particles would "
        "take the scene past 100000, the most its particle systems may have in all; held to 15000\n";
    EXPECT_EQ(messages, copy + particles);
}

// STYLE 2 bends only visible objects matching CAR. The hidden car still gets its rest frame
// stored, and Tree, not selected, gets none. At local time 0 the bend is almost nil, and STYLE -1
// puts the rest vertices back.
TEST_F(SceneCommands, ObjDistortActsOnVisibleMatchesAtTheLocalTime) {
    Object& car = SceneList[0].objects[0];
    Object& tree = SceneList[0].objects[1];
    Object& hiddenCar = SceneList[2].objects[0];
    hiddenCar.lastFrame.visible = false;
    const std::vector<Vec3> rest = car.asset.vertices;
    const std::vector<Param> bend = {txt("NAME", "CITY"), txt("ONAME", "CAR"), num("STYLE", 2), num("AX", 0.25f),
                                     num("SX", 1), num("SY", 1), num("SZ", 1)};
    run("OBJDISTORT", bend, 1);
    EXPECT_FALSE(vec3Equal(car.asset.vertices[1], rest[1]));
    EXPECT_EQ(tree.frames.count, 0);          // not selected
    EXPECT_EQ(hiddenCar.frames.count, 1);     // rest frame stored...
    EXPECT_TRUE(vec3Equal(hiddenCar.asset.vertices[1], rest[1]));  // ...but not distorted
    run("OBJDISTORT", bend, 0);  // local time 0: sin 0, the tiny stand-in curvature
    EXPECT_NEAR(car.asset.vertices[1].x, rest[1].x, 1e-5);
    run("OBJDISTORT", {txt("NAME", "CITY"), txt("ONAME", "CAR"), num("STYLE", -1)});
    EXPECT_TRUE(vec3Equal(car.asset.vertices[1], rest[1]));
}
