// The production's models, compiled from production/models/ at build time: each one
// the definition file names is packed, loads with the player's loader, and carries
// what its scene is made for (a hierarchy, key shapes, closed casters and soft
// bodies, texture coordinates for the maps, moving cameras and lights), within a face
// budget a software renderer holds at 60 frames per second.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "models/load3ds.h"
#include "production_files.h"
#include "render/edge_list.h"
#include "render/flex_mesh.h"

using namespace prodtest;

namespace {

struct ModelCase {
    const char* file;
    std::vector<std::pair<const char*, const char*>> parents;  // child, parent
    std::vector<const char*> closed;    // shadow casters: every edge between two faces
    std::vector<const char*> softBody;  // must qualify for FLEX
    std::vector<const char*> mapped;    // need texture coordinates (bump, refraction, fur)
    bool keyShapes = false;             // every mesh a key shape of the first (MORPH)
    bool scattered = false;             // terrain things: small, standing on z = 0, no eye
    int maxFaces = 2000;
};

// The model names in these rows must match the definition file's model list exactly, after
// resourceKey normalises them. So a model added to the definition fails the test at 324 until it
// gets a row here. LANDSCAPE is the only scattered case, and it skips the camera and light checks.
const ModelCase Cases[] = {
    {"3DS/FLIGHT.3DS", {}, {}, {}, {}, false, false, 0},
    {"3DS/LANDSCAPE.3DS", {}, {}, {}, {}, false, true, 160},
    {"3DS/HERO.3DS",
     {{"Head", "Body"}, {"Eye", "Head"}, {"ShoulderL", "Body"}, {"ArmL", "ShoulderL"}, {"HandL", "ArmL"},
      {"ShoulderR", "Body"}, {"ArmR", "ShoulderR"}, {"HandR", "ArmR"}, {"Halo", "Body"}},
     {"Body", "Head", "Halo"}, {}, {"Body", "Halo"}, false, false, 1000},
    {"3DS/MORPH.3DS", {}, {}, {}, {"Blob"}, true, false, 1200},
    {"3DS/SOFTBODY.3DS", {}, {"Jelly"}, {"Jelly"}, {}, false, false, 300},
    {"3DS/FUR.3DS", {{"PuffEarL", "Puff"}, {"PuffEarR", "Puff"}}, {}, {"Puff"}, {"Puff"}, false, false, 400},
    {"3DS/GLASS.3DS", {}, {}, {}, {"Tablet", "Orb", "Lens", "Prism", "Backdrop"}, false, false, 1000},
    {"3DS/SHADOWS.3DS", {}, {"Pillar1", "Pillar2", "Pillar3", "Pillar4", "Column", "Cube", "Ring"}, {}, {}, false,
     false, 800},
};

const Object* find(const Scene& s, const std::string& name) {
    for (const Object& o : s.objects)
        if (o.asset.name == name) return &o;
    return nullptr;
}

// A track that changes: more than one key, not all at the same value.
bool moves(const KeyTrack& t) {
    // Compares every later key to key 0 only, never neighbour to neighbour. A track with 0 or 1
    // keys never enters the loop and counts as still. Keys (0,0,0), (0,0,0), (1,0,0) return true
    // at i = 2.
    for (int32_t i = 1; i < t.count; ++i) {
        const Vec3& a = t.keys[0].value;
        const Vec3& b = t.keys[size_t(i)].value;
        if (a.x != b.x || a.y != b.y || a.z != b.z) return true;
    }
    return false;
}

class ProductionModels : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(openBuiltPackage(why)) << why;
    }
    // Uses EXPECT rather than ASSERT, so a missing member, a failed load or any loader warning is
    // recorded but the possibly empty scene is still returned. The caller's checks then run on
    // whatever was loaded.
    static Scene load(const std::string& file) {
        Scene scene;
        const std::vector<uint8_t> bytes = readMember(file);
        EXPECT_FALSE(bytes.empty()) << file << " is not in the package";
        const Load3dsResult r = load3dsBytes(bytes.data(), bytes.size(), scene);
        EXPECT_TRUE(r.ok) << file << ": " << r.error;
        EXPECT_TRUE(r.warnings.empty()) << file << ": " << ::testing::PrintToString(r.warnings);
        return scene;
    }
};

}  // namespace

// Both lists are normalised by resourceKey, so "3DS/FLIGHT.3DS" here equals "3ds\flight.3ds" in
// the file. Duplicates are removed from the named list, because readDefinitionFiles pushes a model
// once for each place that names it (a 3DS SCENENAME and a LODTERRAIN parameter can both name
// one).
TEST_F(ProductionModels, TheDefinitionFileNamesEveryModelThisTestKnows) {
    const DefinitionFiles defs = readDefinitionFiles(readMember("scr\\scriptqr.ini"));
    std::vector<std::string> known;
    for (const ModelCase& c : Cases) known.push_back(resourceKey(c.file));
    std::vector<std::string> named = defs.models;
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    std::sort(known.begin(), known.end());
    EXPECT_EQ(named, known) << "a model was added or removed: give it a case here";
}

TEST_F(ProductionModels, LoadWithWhatTheirScenesNeed) {
    for (const ModelCase& c : Cases) {
        SCOPED_TRACE(c.file);
        Scene scene = load(c.file);
        if (HasFatalFailure()) return;

        int faces = 0;
        for (const Object& o : scene.objects) {
            faces += o.asset.faceCount;
            // Only dummies may be empty. Any other object without faces fails here.
            EXPECT_TRUE(o.asset.isDummy || o.asset.faceCount > 0) << o.asset.name;
            EXPECT_TRUE(o.asset.parentName.empty() || find(scene, o.asset.parentName)) << o.asset.name << " hangs from a missing "
                                                                           << o.asset.parentName;
        }
        EXPECT_LE(faces, c.maxFaces);

        for (const auto& [child, parent] : c.parents) {
            const Object* o = find(scene, child);
            ASSERT_NE(o, nullptr) << child;
            EXPECT_EQ(o->asset.parentName, parent) << child;
            // The parent or one above it is keyed, so the child is carried along.
            bool carried = false;
            // Climbs from the parent to the root. A node counts as carrying if its position keys
            // differ or its rotation has more than one key; rotation values are not compared. The
            // walk stops at the first carrying node or when find returns nullptr.
            for (const Object* p = find(scene, parent); p && !carried; p = find(scene, p->asset.parentName))
                carried = moves(p->asset.positionTrack) || p->asset.rotationTrack.count > 1;
            EXPECT_TRUE(carried) << "nothing above " << child << " moves";
        }
        for (const char* name : c.closed) {
            const Object* found = find(scene, name);
            ASSERT_NE(found, nullptr) << name;
            // Copied because buildEdgeList fills o.derived, which the const pointer from find
            // cannot write.
            Object o = *found;
            EXPECT_EQ(buildEdgeList(o), EdgeListStatus::Built) << name;
            // An entry whose other face index is at or above OpenEdgeMark has only one face on it.
            // Only the first edgeCount entries are counted.
            const int open = int(std::count_if(o.derived.edges.begin(), o.derived.edges.begin() + o.derived.edgeCount,
                                               [](const EdgeEntry& e) { return e.other >= OpenEdgeMark; }));
            EXPECT_EQ(open, 0) << name << " has open edges: its shadow volume would leak";
        }
        for (const char* name : c.softBody) {
            const Object* found = find(scene, name);
            ASSERT_NE(found, nullptr) << name;
            Object o = *found;
            EXPECT_EQ(buildEdgeList(o), EdgeListStatus::Built) << name;
            // The same FlexSettings serve every soft body. Only whether the mesh qualifies (status
            // Ready) is tested.
            const FlexStatus status = prepareFlex(o, FlexSettings{0.5f, 0.1f, 0.5f, 1.0f, 0.02f, 0.1f, 0.5f, 3, Vec3{0, 0, -0.01f}});
            EXPECT_EQ(status, FlexStatus::Ready) << name << ": " << flexStatusText(status);
        }
        for (const char* name : c.mapped) {
            const Object* o = find(scene, name);
            ASSERT_NE(o, nullptr) << name;
            // Mapped meshes need exactly one texture coordinate per vertex.
            EXPECT_EQ(o->asset.texCoordCount, o->asset.vertexCount) << name << " has no texture coordinates";
        }
        // Every object after the first must have the first's vertex count and face list, and move
        // at least one vertex away from it.
        if (c.keyShapes) {
            ASSERT_GT(scene.objects.size(), 2u) << "MORPH needs several key shapes";
            const Object& first = scene.objects[0];
            for (size_t i = 1; i < scene.objects.size(); ++i) {
                const Object& o = scene.objects[i];
                EXPECT_EQ(o.asset.vertexCount, first.asset.vertexCount) << o.asset.name;
                EXPECT_EQ(o.asset.faces, first.asset.faces) << o.asset.name;
                bool differs = false;
                // The min keeps the index in range when the counts differ, a case already reported
                // one check above.
                for (int32_t v = 0; v < std::min(o.asset.vertexCount, first.asset.vertexCount); ++v)
                    differs = differs || !vec3Equal(o.asset.vertices[size_t(v)], first.asset.vertices[size_t(v)]);
                EXPECT_TRUE(differs) << o.asset.name << " is the same shape as " << first.asset.name;
            }
        }
        if (c.scattered) {
            EXPECT_TRUE(scene.cameras.empty());
            EXPECT_TRUE(scene.lights.empty());
            for (const Object& o : scene.objects) {
                EXPECT_LE(o.asset.faceCount, 40) << o.asset.name;
                // Starts at 1e9, so an object with no vertices fails the ground check instead of
                // passing.
                float low = 1e9f;
                for (const Vec3& v : o.asset.vertices) low = std::min(low, v.z);
                EXPECT_NEAR(low, 0.0f, 0.1f) << o.asset.name << " does not stand on the ground";
            }
            // Skips the camera and light checks below, since scattered pieces carry neither.
            continue;
        }
        // Every scene has a moving eye (position, target or both, roll and field of
        // view) and lights that travel.
        ASSERT_FALSE(scene.cameras.empty());
        // Only the position, roll and field-of-view tracks are checked here. The target track is
        // not.
        for (const Camera& cam : scene.cameras) {
            EXPECT_TRUE(moves(cam.positionTrack)) << cam.name;
            EXPECT_TRUE(moves(cam.rollTrack)) << cam.name;
            EXPECT_TRUE(moves(cam.fovTrack)) << cam.name;
        }
        ASSERT_FALSE(scene.lights.empty());
        EXPECT_TRUE(std::any_of(scene.lights.begin(), scene.lights.end(),
                                [](const Light& l) { return moves(l.positionTrack); }));
        // A start equal to the end would leave no animated range.
        EXPECT_LT(scene.keyframeStart, scene.keyframeEnd);
    }
}
