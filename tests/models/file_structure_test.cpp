// The file's chunk structure: the main chunk, the editor data that runs on past the
// editor chunk, lengths that lie, names, lights, cameras and the ambient colour.
#include <gtest/gtest.h>

#include "chunk_builder.h"
#include "models/load3ds.h"

using namespace fixture;
namespace ck = chunk3ds;

namespace {

Bytes tri(const std::string& n) { return mesh(n, {vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces({{0, 1, 2, 0}})}); }

std::vector<std::string> objectNames(const Scene& s) {
    std::vector<std::string> names;
    for (const Object& o : s.objects) names.push_back(o.asset.name);
    return names;
}

// Patches the uint32 length of the header at `offset`.
Bytes withLength(Bytes b, size_t offset, uint32_t length) {
    const Bytes l = u32(length);
    std::copy(l.begin(), l.end(), b.begin() + ptrdiff_t(offset) + 2);
    return b;
}

}  // namespace

TEST(FileStructure, OnlyAMainChunkMakesAModel) {
    const Bytes model = modelFile({tri("A")});
    Bytes notMain = model;
    notMain[0] = 0x4E;
    for (const Bytes& b : {Bytes{}, Bytes{0x4D, 0x4D, 0x10}, notMain, Bytes(64, 0)}) {
        Scene s;
        s.objects.resize(3);  // a scene that held something before
        const Load3dsResult r = load3dsBytes(b.data(), b.size(), s);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(s.objects.empty());
    }
    EXPECT_EQ(objectNames(loadAccepted(model)), std::vector<std::string>{"A"});
}

TEST(FileStructure, AfterTheFirstEditorTheMainLevelIsEditorData) {
    // Main: [keyframer before the editor] [editor: A] [B outside the editor] [keyframer]
    // [another editor: C]. The first keyframer is never read; after the first editor
    // chunk the main level is read as editor data, so B and the keyframer are read, and
    // the second editor's data in its turn.
    const Bytes early = chunk(ck::Keyframer, {chunk(ck::KeyframeRange, {u32(1), u32(2)})});
    const Bytes late = chunk(ck::Keyframer, {chunk(ck::KeyframeRange, {u32(5), u32(90)}), node(ck::ObjectNode, "$$$DUMMY", ck::NoParent)});
    const Bytes file = chunk(ck::Main, {chunk(ck::Version, {u32(3)}), early, chunk(ck::Editor, {tri("A")}), tri("B"), late,
                                    chunk(ck::Editor, {tri("C")})});
    Scene s = loadAccepted(file);
    EXPECT_EQ(objectNames(s), (std::vector<std::string>{"A", "B", "$$$DUMMY", "C"}));
    EXPECT_EQ(s.keyframeStart, 5);
    EXPECT_EQ(s.keyframeEnd, 90);

    // The main chunk's own length does not end the main level.
    Scene t = loadAccepted(withLength(modelFile({tri("A")}), 0, 6));
    EXPECT_EQ(objectNames(t), std::vector<std::string>{"A"});
}

TEST(FileStructure, LengthsBelowTheHeaderRefuseTheFileWithTheOffset) {
    const Bytes good = modelFile({tri("A"), tri("B")}, {node(ck::ObjectNode, "A", ck::NoParent)});
    // Offsets of headers in `good`: main 0, editor 6, object A 12, its mesh 12+6+2 = 20,
    // vertices 26.
    const Bytes keyframer = chunk(ck::Keyframer, {chunk(ck::KeyframeRange, {u32(0), u32(9)}), chunkWithLength(0xB009, 0, {u32(7)})});
    const struct {
        const char* what;
        Bytes file;
        const char* says;
        size_t objects;
    } cases[] = {
        {"zero length on the main level", cat({chunk(ck::Main, {chunkWithLength(ck::Version, 0, {u32(3)}), chunk(ck::Editor, {tri("A")})})}),
         "chunk 0x0002 at offset 6 has length 0", 0},
        {"length 5 inside the editor", withLength(good, 6 + 6 + tri("A").size(), 5), "at offset", 1},
        {"zero length of a mesh part", withLength(good, 26, 0), "chunk 0x4110 at offset 26 has length 0", 1},
        {"zero length in the keyframer", cat({chunk(ck::Main, {chunk(ck::Editor, {tri("A")}), keyframer})}), "length 0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        const Load3dsResult r = load3dsBytes(c.file.data(), c.file.size(), s);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_NE(r.error.find("less than its 6-byte header"), std::string::npos) << r.error;
        // What was read before stays, whole.
        EXPECT_EQ(s.objects.size(), c.objects);
        for (const Object& o : s.objects) EXPECT_EQ(o.asset.vertexNormals.size(), size_t(o.asset.vertexCount));
    }
}

TEST(FileStructure, LengthsPastTheEndEndTheirSequence) {
    const Bytes file = modelFile({tri("A"), tri("B")}, {node(ck::ObjectNode, "B", ck::NoParent)});
    const struct {
        const char* what;
        size_t offset;
        uint32_t length;
        std::vector<std::string> objects;
        int32_t facesOfA;
        bool keyframerRead;
        const char* warning;
    } cases[] = {
        // The editor's data holds A, B and the keyframer after it.
        {"editor far too long", 6, 0x7FFFFFFF, {"A", "B"}, 1, true, "the file is cut short: chunk 0x3D3D at offset 6"},
        // Offset + length wraps around 32 bits to a small number.
        {"editor length wrapping", 6, 0xFFFFFFFA, {"A", "B"}, 1, true, "the file is cut short: chunk 0x3D3D at offset 6"},
        // A's chunk claims more than its editor holds: A is read, B is inside A's claim
        // and not read (A's parts end at it); the keyframer names B, which is not there.
        {"object running past its editor", 12, 0xFFFFFFFF, {"A"}, 1, false,
         "chunk 0x4000 at offset 12 runs 4294967147 bytes past the end of its parent, chunk 0x3D3D at offset 6"},
        // The vertex list is the last of A's parts; its faces are not reached. Its mesh
        // ends within the file: the list's length is wrong, not the file.
        {"vertex list claiming 4 GiB", 26, 0xFFFFFFF9, {"A", "B"}, 0, true,
         "chunk 0x4110 at offset 26 runs 4294967229 bytes past the end of its parent, chunk 0x4100 at offset 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes broken = withLength(file, c.offset, c.length);
        Scene s;
        const Load3dsResult r = load3dsBytes(broken.data(), broken.size(), s);
        EXPECT_TRUE(r.ok) << r.error;
        ASSERT_FALSE(r.warnings.empty());
        EXPECT_NE(r.warnings[0].find(c.warning), std::string::npos) << r.warnings[0];
        EXPECT_EQ(objectNames(s), c.objects);
        EXPECT_EQ(s.objects[0].asset.vertexCount, 3);
        EXPECT_EQ(s.objects[0].asset.faceCount, c.facesOfA);
        EXPECT_EQ(s.objects.back().asset.parentId == ck::NoParent, c.keyframerRead);
    }
}

TEST(FileStructure, NamesAreCutTo255Bytes) {
    const std::string longName(300, 'n');
    Scene s = loadAccepted(modelFile({tri(longName)}, {node(ck::ObjectNode, longName, ck::NoParent, {chunk(ck::Pivot, {floats({1, 0, 0})})})}));
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.objects[0].asset.name, std::string(255, 'n'));
    // The node's name is cut alike and still finds the object.
    EXPECT_EQ(s.objects[0].asset.parentId, ck::NoParent);
    EXPECT_EQ(s.objects[0].asset.meshMatrix.m[12], -1.0f);

    // A name running to the end of the file without its zero: read within the data,
    // and the object has no parts left to make a record of.
    Bytes open = chunk(ck::Main, {chunk(ck::Editor, {chunkWithLength(ck::NamedObject, 6 + 400, {Bytes(400, 'x')})})});
    Scene t = loadAccepted(open);
    EXPECT_TRUE(t.objects.empty());
    // Same for a node name: the node names nothing.
    Bytes openNode = cat({modelFile({tri("xx")}), chunk(ck::Keyframer, {chunk(ck::ObjectNode, {chunk(ck::NodeHeader, {Bytes(2, 'x')})})})});
    openNode = withLength(openNode, 0, uint32_t(openNode.size()));
    Scene u = loadAccepted(openNode);
    EXPECT_EQ(u.objects[0].asset.parentId, -1);
}

TEST(FileStructure, LightsCamerasAndAmbient) {
    std::vector<Bytes> lights;
    Bytes editor = chunk(ck::Ambient, {colour(0.1f, 0.2f, 0.3f, ck::LinearColourFloat)});
    for (int i = 0; i < 10; ++i) {
        // Lights 3 and 4 have no colour chunk first (4 has a byte colour, which is
        // not read): they take the colour read last.
        const float f = float(i);
        Bytes c = i == 3 ? Bytes{} : i == 4 ? chunk(ck::ColourBytes, {Bytes{9, 9, 9}}) : colour(f, f, f);
        editor = cat({editor, light("L" + std::to_string(i), {f, 0, 0}, {c})});
    }
    editor = cat({editor, camera("C", {1, 2, 3}, {4, 5, 6}, 7, 8)});
    Scene s = loadAccepted(chunk(ck::Main, {chunk(ck::Editor, {editor})}));
    EXPECT_EQ(s.ambient, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    ASSERT_EQ(s.lights.size(), size_t(MaxSceneLights));
    EXPECT_EQ(s.lights[7].name, "L7");
    EXPECT_EQ(s.lights[2].position.x, 2.0f);
    EXPECT_EQ(s.lights[2].colour, (std::array<float, 3>{2, 2, 2}));
    EXPECT_EQ(s.lights[3].colour, (std::array<float, 3>{2, 2, 2}));
    EXPECT_EQ(s.lights[4].colour, (std::array<float, 3>{2, 2, 2}));
    EXPECT_EQ(s.lights[5].colour, (std::array<float, 3>{5, 5, 5}));
    EXPECT_EQ(s.lights[0].glowSize, 1.0f);
    // Nothing has been drawn yet: every flare starts at full brightness.
    EXPECT_FALSE(s.lastFrame.drawn);
    EXPECT_EQ(s.lastFrame.flareIntensity[0], 1.0f);
    ASSERT_EQ(s.cameras.size(), 1u);
    EXPECT_EQ(s.cameras[0].position.y, 2.0f);
    EXPECT_EQ(s.cameras[0].target.x, 4.0f);
    EXPECT_EQ(s.cameras[0].roll, 7.0f);
    EXPECT_EQ(s.cameras[0].lens, 8.0f);

    // An ambient chunk without a float colour takes the colour of the light before it.
    Scene t = loadAccepted(chunk(ck::Main, {chunk(ck::Editor, {light("L", {}, {colour(0.5f, 0.5f, 0.5f)}),
                                                      chunk(ck::Ambient, {chunk(ck::ColourBytes, {Bytes{1, 2, 3}})})})}));
    EXPECT_EQ(t.ambient, (std::array<float, 3>{0.5f, 0.5f, 0.5f}));
    // A light or camera cut short of its numbers by the end of the file makes no record.
    Scene u = loadAccepted(chunk(ck::Main, {chunk(ck::Editor, {chunk(ck::NamedObject, {name("L"), chunk(ck::Light, {floats({1, 2})})})})}));
    EXPECT_TRUE(u.lights.empty());
    Scene v = loadAccepted(chunk(ck::Main, {chunk(ck::Editor, {chunk(ck::NamedObject, {name("C"), chunk(ck::Camera, {floats({1, 2, 3})})})})}));
    EXPECT_TRUE(v.cameras.empty());
}

TEST(FileStructure, LoadingByNameGoesThroughThePackageFiles) {
    // A missing file is an empty scene, like an empty file.
    Scene s;
    s.objects.resize(1);
    const Load3dsResult r = load3ds("no/such/model.3ds", s);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(s.objects.empty());
}
