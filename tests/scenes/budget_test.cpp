// Definition lines that ask a scene for more than the frame budget's limits: held to
// them with a message naming the file, the line, the key and the limit; lines within
// the limits load exactly as written.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "render/frame_budget.h"
#include "scene_fixture.h"

using namespace scenefix;

namespace {

// A closed torus of 2 x rings x segments faces: a mesh a soft body can be made of.
Object torus(const std::string& name, int rings, int segments) {
    // Points lie on a torus with radii 2 and 1. Each grid cell gives two triangles, (a, c, b) and
    // (b, c, d), and the indices wrap with %, so the mesh is closed with 2 · rings · segments
    // faces: 130 × 250 gives 65,000 and 50 × 100 gives 10,000.
    std::vector<Vec3> vertices;
    std::vector<int32_t> faces;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const float u = 6.2831853f * float(r) / float(rings), v = 6.2831853f * float(s) / float(segments);
            vertices.push_back({(2 + std::cos(v)) * std::cos(u), (2 + std::cos(v)) * std::sin(u), std::sin(v)});
            const int a = r * segments + s, b = r * segments + (s + 1) % segments;
            const int c = ((r + 1) % rings) * segments + s, d = ((r + 1) % rings) * segments + (s + 1) % segments;
            for (int k : {a, c, b, b, c, d}) faces.push_back(k);
        }
    return object(name, std::move(vertices), std::move(faces));
}

// Each copy is ended with a newline, so the result can be followed directly by more lines.
std::string repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line + "\n";
    return out;
}

class Budget : public ::testing::Test {
protected:
    // Models are registered by file name for SCENENAME lines to find. They are cleared first so
    // that no earlier test's model is left in the map.
    void SetUp() override {
        standardMaterials();
        models().clear();
        Scene city;
        city.objects = {object("CAR"), object("HALO")};
        city.lights = {light("OMNI01", {1, 2, 3}, {1, 1, 1}), light("Omni02", {4, 5, 6}, {1, 1, 1}),
                       light("SPOT", {7, 8, 9}, {1, 1, 1})};
        models()["CITY.3DS"] = city;
        Scene hull;
        hull.objects = {torus("HULL", 130, 250)};  // 65,000 faces
        models()["HULL.3DS"] = hull;
        Scene twin;
        twin.objects = {torus("HULLA", 130, 250), torus("HULLB", 130, 250)};
        models()["TWIN.3DS"] = twin;
        Scene drum;
        drum.objects = {torus("DRUM", 50, 100)};  // 10,000 faces
        models()["DRUM.3DS"] = drum;
        Scene ball;
        ball.objects = {tetrahedron("BALL")};
        models()["BALL.3DS"] = ball;
    }
};

// Five of these lines reach the scene's particle limit of 100,000 exactly; a sixth has no room
// left.
const std::string Particles20000 = "PARSYS=NONE,STONE,1,1,1,0,0,0,0,0,0,0,0,0,20000,10,0,1,0,0,0,0";

}  // namespace

TEST_F(Budget, RequestsPastTheLimitsAreHeldAndNamed) {
    const struct {
        const char* what;
        std::string lines;
        std::function<void(const Scene&)> check;
        std::string says;  // the message, after "scr\scriptqr.ini:"
    } cases[] = {
        {"the sixth system of 20,000 particles gets none",
         "[3DS]\nSCENENAME=CITY.3DS\n" + repeated(Particles20000, 6),
         [](const Scene& s) {
             ASSERT_EQ(s.particleSystems.size(), 6u);
             EXPECT_EQ(s.particleSystems[4].particleCount, 20000);
             EXPECT_EQ(s.particleSystems[5].particleCount, 0);
             EXPECT_TRUE(s.particleSystems[5].particles.empty());
         },
         "8: PARSYS: system \"NONE\": 20000 particles would take the scene past 100000, the most its particle "
         "systems may have in all; held to 0"},
        // Three lights match "O": 22 lines ask for 66 systems.
        {"systems past 64 are not made",
         "[3DS]\nSCENENAME=CITY.3DS\n" + repeated("PARSYS=O,STONE,1,1,1,0,0,0,0,0,0,0,0,0,1,10,0,1,0,0,0,0", 22),
         [](const Scene& s) {
             EXPECT_EQ(s.particleSystems.size(), size_t(MaxSceneParticleSystems));
             EXPECT_EQ(s.particleSystems.back().name, "OMNI01");
         },
         "24: PARSYS: 2 particle systems are not made: a scene has at most 64"},
        {"a copy grid of a 65,000-face mesh",
         "[3DS]\nSCENENAME=HULL.3DS\n[OBJS]\nCURRENTOBJ=HULL\nCOPY=16,0,16,0,16,0\n",
         [](const Scene& s) { EXPECT_EQ(s.objects[0].effects.copies.count, (std::array<float, 3>{0, 1, 1})); },
         "5: COPY: object \"HULL\": a COPY grid of 33 x 33 x 33 copies of 65000 faces makes 2335905000 polygons; "
         "the grids of a scene may make 1000000 in all and the others make 0; held to 1 x 3 x 3 copies"},
        {"grids share their scene's limit",
         "[3DS]\nSCENENAME=TWIN.3DS\n[OBJS]\nCURRENTOBJ=HULLA\nCOPY=3,0\nCURRENTOBJ=HULLB\nCOPY=5,0\n",
         [](const Scene& s) {
             // HULLA's 7 copies take 455,000, which leaves 545,000. Copy counts are odd, so HULLB
             // is held at 7 (count 3), since 7 × 65,000 = 455,000 fits where the asked-for 11 do
             // not.
             EXPECT_EQ(s.objects[0].effects.copies.count, (std::array<float, 3>{3, 0, 0}));
             EXPECT_EQ(s.objects[1].effects.copies.count, (std::array<float, 3>{3, 0, 0}));
         },
         "7: COPY: object \"HULLB\": a COPY grid of 11 x 1 x 1 copies of 65000 faces makes 715000 polygons; the "
         "grids of a scene may make 1000000 in all and the others make 455000; held to 7 x 1 x 1 copies"},
        {"a soft body of a closed 65,000-face mesh",
         "[3DS]\nSCENENAME=HULL.3DS\n[OBJS]\nCURRENTOBJ=HULL\nFLEX=1,1,1,1,1,0,0,0,0.1,1,33\n",
         [](const Scene& s) {
             EXPECT_FALSE(s.objects[0].effects.flex.on);
             // At 33 subdivisions the rounded vertices are 33 × 1.5 × 65,000 = 3,217,500. The mesh
             // itself is left unrounded.
             EXPECT_EQ(s.objects[0].asset.faceCount, 65000);  // never rounded
         },
         "5: FLEX: object \"HULL\": a soft body of 65000 faces at 33 subdivisions has 3217500 rounded vertices; "
         "the soft bodies of a scene may have 250000 in all and the others have 0; FLEX is turned off for it"},
        {"a soft body gets the curve points that fit",
         "[3DS]\nSCENENAME=DRUM.3DS\n[OBJS]\nCURRENTOBJ=DRUM\nFLEX=1,1,1,1,1,0,0,0,0.1,1,33\n",
         [](const Scene& s) {
             EXPECT_TRUE(s.objects[0].effects.flex.on);
             EXPECT_EQ(s.objects[0].derived.flexBody.subdivisions, 15);
             // The drum needs 33 × 15,000 = 495,000 vertices, where 15,000 = 1.5 × 10,000 faces.
             // At 15 subdivisions it needs 225,000, which is within 250,000.
             EXPECT_EQ(s.objects[0].asset.vertexCount, 15 * 15000);
         },
         "5: FLEX: object \"DRUM\": a soft body of 10000 faces at 33 subdivisions has 495000 rounded vertices; the "
         "soft bodies of a scene may have 250000 in all and the others have 0; held to 15 subdivisions"},
        // 4 faces fit any grid at the COPY line; rounded at 33 points they are 376.
        {"a soft body's rounded mesh holds its grid at set-up",
         "[3DS]\nSCENENAME=BALL.3DS\n[OBJS]\nCURRENTOBJ=BALL\nCOPY=16,0,16,0,16,0\nFLEX=1,1,1,1,1,0,0,0,0.1,1,33\n",
         [](const Scene& s) {
             const Object& o = s.objects[0];
             EXPECT_EQ(o.asset.faceCount, 376);
             EXPECT_LE(copyGridPolygons(o.effects.copies.count, o.asset.faceCount), MaxSceneCopyPolygons);
             EXPECT_GT(copyGridPolygons(o.effects.copies.count, o.asset.faceCount), MaxSceneCopyPolygons / 2);
         },
         "2: SCENENAME: scene \"BALL.3DS\": soft body object \"BALL\": a COPY grid of 33 x 33 x 33 copies of 376 "
         "faces makes 13512312 polygons"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is parsed on its own, and SceneList.back() is the scene that case just loaded.
        const ParseRun run = parse(c.lines);
        ASSERT_TRUE(run.result.ok) << run.result.error;
        ASSERT_FALSE(SceneList.empty());
        c.check(SceneList.back());
        if (c.says.empty()) EXPECT_EQ(run.messages, "");
        else EXPECT_NE(run.messages.find("scr\\scriptqr.ini:" + c.says), std::string::npos) << run.messages;
    }
}

// Each scene has limits of its own, and a file within them loads as written.
TEST_F(Budget, EachSceneHasItsOwnLimitsAndModestFilesAreUntouched) {
    // The first scene reaches exactly 100,000 particles and raises no message. HALO's COPY counts
    // 1, 1, 3 give a 3 × 3 × 7 grid. The second CITY scene starts with fresh limits, so its 20,000
    // and 80 particles load as written.
    const ParseRun run = parse("[3DS]\nSCENENAME=CITY.3DS\n" + repeated(Particles20000, 5) +
                               "[OBJS]\nCURRENTOBJ=HALO\nCOPY=1,0,1,0,3,1.5,1\n"
                               "[3DS]\nSCENENAME=CITY.3DS\n" + Particles20000 + "\n" +
                               "PARSYS=SPOT,STONE,?,?,?,0,0,0,0,0,0.015,0,0,-0.0012,80,40,20,0.35,0.3,0.03,0,0\n");
    ASSERT_TRUE(run.result.ok) << run.result.error;
    EXPECT_EQ(run.messages, "");
    ASSERT_EQ(SceneList.size(), 2u);
    for (const ParticleSystem& p : SceneList[0].particleSystems) EXPECT_EQ(p.particleCount, 20000);
    EXPECT_EQ(SceneList[0].objects[1].effects.copies.count, (std::array<float, 3>{1, 1, 3}));
    ASSERT_EQ(SceneList[1].particleSystems.size(), 2u);
    EXPECT_EQ(SceneList[1].particleSystems[0].particleCount, 20000);
    EXPECT_EQ(SceneList[1].particleSystems[1].particleCount, 80);
}
