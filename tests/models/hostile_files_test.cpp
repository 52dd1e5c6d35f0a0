// Files made to hurt the loader: editor chunks repeated or nested, counts larger than
// their chunks, lengths past their parents, files cut short and parts that name what
// is not there. Each byte is read into the scene at most once, each chunk within its
// own length, and what is left out is said once per file, one line per kind of loss.
#include <gtest/gtest.h>

#include <functional>

#include "chunk_builder.h"
#include "models/load3ds.h"

using namespace fixture;
namespace ck = chunk3ds;

namespace {

// Pairs the scene with the load result, so a test can check what was read and what was said about
// it after a single load.
struct Loaded {
    Scene scene;
    Load3dsResult result;
};

// Loads into a fresh scene and records a non-fatal failure if the loader refuses the file. It
// still returns what was read, so the caller's own checks run and report too.
Loaded load(const Bytes& file) {
    Loaded l;
    l.result = load3dsBytes(file.data(), file.size(), l.scene);
    EXPECT_TRUE(l.result.ok) << l.result.error;
    return l;
}

// One triangle: three vertices and one face naming vertices 0, 1 and 2 with flags 0.
Bytes tri(const std::string& n) { return mesh(n, {vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces({{0, 1, 2, 0}})}); }

// Joins `times` copies of `part` end to end. A count of zero or below gives an empty result.
Bytes repeated(const Bytes& part, int times) {
    Bytes out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Adds each object's dummy flag as 0 or 1, counting the dummy objects in the scene.
int dummies(const Scene& s) {
    int n = 0;
    for (const Object& o : s.objects) n += o.asset.isDummy;
    return n;
}

// Each expected fragment in its own warning line, in order, and no other line.
void expectWarnings(const Load3dsResult& r, const std::vector<std::string>& fragments) {
    // The count must match exactly, so any extra line fails, and the message prints every line.
    // The ASSERT returns from this helper only, not from the calling test. Fragments are matched
    // by position, so the order of warnings matters.
    ASSERT_EQ(r.warnings.size(), fragments.size()) << ::testing::PrintToString(r.warnings);
    for (size_t i = 0; i < fragments.size(); ++i)
        EXPECT_NE(r.warnings[i].find(fragments[i]), std::string::npos) << r.warnings[i];
}

}  // namespace

TEST(HostileFiles, EditorChunksRepeatedOrNestedReadEachChunkOnce) {
    // A mesh big enough that a copy per editor chunk would show.
    std::vector<Vec3> many(1000);
    // Gives each vertex its own x from 0 to 999, so the check below on 1000 vertices proves the
    // whole list was read once.
    for (size_t i = 0; i < many.size(); ++i) many[i] = {float(i), 0, 0};
    const Bytes big = mesh("Big", {vertices(many), faces({{0, 1, 2, 0}})});
    // The dummy node carries instance name "D". The cases expect "D" among the object names, so
    // the dummy appears under its instance name.
    const Bytes keyframer = chunk(ck::Keyframer, {node(ck::ObjectNode, "$$$DUMMY", ck::NoParent, {chunk(ck::InstanceName, {name("D")})})});
    const Bytes emptyEditor = chunk(ck::Editor);
    // Each case gives the expected object names in order, the light and camera counts, and the
    // exact warning lines. In the nested case, offset 12 is the 6-byte main header plus the 6-byte
    // outer editor header. Only that editor is reported: the one inside it is never reached. So
    // "Inner" is lost and "A" after them is kept.
    const struct {
        const char* what;
        Bytes file;
        std::vector<std::string> objects;
        size_t lights, cameras;
        std::vector<std::string> warnings;
    } cases[] = {
        // Each editor chunk's scan used to run to the end of the file: 3000 copies.
        {"3000 empty editor chunks, then the data at the main level",
         chunk(ck::Main, {repeated(emptyEditor, 3000), big, light("L", {}), camera("C", {}, {0, 0, 1}, 0, 50), keyframer}),
         {"Big", "D"}, 1, 1, {}},
        {"two editors, the keyframer after the second",
         chunk(ck::Main, {chunk(ck::Editor, {tri("A"), light("L", {})}), chunk(ck::Editor, {tri("B")}), keyframer}),
         {"A", "B", "D"}, 1, 0, {}},
        {"editors nested three deep, the data after them",
         chunk(ck::Main, {chunk(ck::Editor, {chunk(ck::Editor, {chunk(ck::Editor, {tri("Inner")})})}), tri("A")}),
         {"A"}, 0, 0, {"editor chunk 0x3D3D at offset 12 lies inside chunk 0x3D3D at offset 6 and is not read"}},
        {"1000 editors each holding an empty editor, then a light",
         chunk(ck::Main, {repeated(chunk(ck::Editor, {emptyEditor}), 1000), light("L", {})}),
         {}, 1, 0, {"lies inside chunk 0x3D3D at offset 6 and is not read (and 999 more like it)"}},
        // Eight or more lights from one used to make check say "8 lights, the most a scene keeps".
        {"one light after 20 editors", chunk(ck::Main, {repeated(emptyEditor, 20), light("L", {})}), {}, 1, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = load(c.file);
        std::vector<std::string> names;
        for (const Object& o : l.scene.objects) names.push_back(o.asset.name);
        // Compared as a vector, so an object read twice or out of order fails.
        EXPECT_EQ(names, c.objects);
        EXPECT_EQ(l.scene.lights.size(), c.lights);
        EXPECT_EQ(l.scene.cameras.size(), c.cameras);
        expectWarnings(l.result, c.warnings);
    }
    // Reloads the first case. Despite 3000 editor chunks, the big mesh keeps all 1000 vertices and
    // there is exactly one dummy object.
    const Loaded l = load(cases[0].file);
    EXPECT_EQ(l.scene.objects[0].asset.vertexCount, 1000);
    EXPECT_EQ(dummies(l.scene), 1);
}

TEST(HostileFiles, CountsAreBoundedByTheirOwnChunk) {
    // Nine floats with no count: three xyz vertices in 36 bytes, used where a case writes its own
    // count before them.
    const Bytes three = floats({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // One face with no count: indices 0, 1, 2 and flags 7, 8 bytes in all.
    const Bytes oneFace = cat({u16(0), u16(1), u16(2), u16(7)});
    const Bytes threeVertices = vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const struct {
        const char* what;
        Bytes file;
        // Each case brings its own checks, run on the loaded scene.
        std::function<void(const Scene&)> expect;
        const char* warning;
    } cases[] = {
        // The following face chunk used to be read as vertices 4 to 12 (one at x = 32768
        // from the face count), and the faces were then lost.
        {"12 vertices counted, 3 held, faces after",
         modelFile({mesh("A", {chunk(ck::Vertices, {u16(12), three}), faces({{0, 1, 2, 7}})})}),
         [](const Scene& s) {
             // The ASSERT ends this lambda before objects[0] is indexed on an empty scene.
             ASSERT_EQ(s.objects.size(), 1u);
             EXPECT_EQ(s.objects[0].asset.vertexCount, 3);
             // The third held vertex is (0, 1, 0), so the held vertices were read and nothing past
             // them.
             EXPECT_EQ(s.objects[0].asset.vertices[2].y, 1.0f);
             // The face chunk after the short vertex list is still read, with its flags of 7.
             EXPECT_EQ(s.objects[0].asset.faceCount, 1);
             EXPECT_EQ(s.objects[0].asset.faceFlags, std::vector<uint16_t>{7});
         },
         "object \"A\": the vertex list (chunk 0x4110 at offset 26) counts 12 vertices but holds 3; those are read"},
        {"3 faces counted, 1 held, a camera after",
         modelFile({mesh("A", {threeVertices, chunk(ck::Faces, {u16(3), oneFace})}), camera("C", {1, 2, 3}, {0, 0, 0}, 0, 50)}),
         [](const Scene& s) {
             EXPECT_EQ(s.objects[0].asset.faceCount, 1);
             EXPECT_EQ(s.objects[0].asset.faceFlags, std::vector<uint16_t>{7});
             ASSERT_EQ(s.cameras.size(), 1u);
             // The camera after the short face list is still read whole.
             EXPECT_EQ(s.cameras[0].position.y, 2.0f);
         },
         "the face list (chunk 0x4120 at offset 70) counts 3 faces but holds 1"},
        {"9 texture coordinates counted, 2 held, local axes after",
         modelFile({mesh("A", {threeVertices, chunk(ck::TexCoords, {u16(9), floats({0.5f, 0.25f, 1, 1})}),
                               localAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {4, 5, 6})})}),
         [](const Scene& s) {
             // Only the two held entries are counted, not the nine claimed.
             EXPECT_EQ(s.objects[0].asset.texCoordCount, 2);
             // Six floats, one pair per vertex. The two held pairs have v negated (0.25 becomes
             // -0.25, 1 becomes -1), then a zero pair for the third vertex.
             EXPECT_EQ(s.objects[0].asset.texCoords, (std::vector<float>{0.5f, -0.25f, 1, -1, 0, 0}));
             // The local axes after the short list are still read: the origin's z of 6 shows as a
             // pivot z of -6.
             EXPECT_EQ(s.objects[0].asset.pivot.z, -6.0f);
         },
         "counts 9 entries but holds 2"},
        {"5 keys counted, 1 held, a scale track after",
         modelFile({tri("A")}, {node(ck::ObjectNode, "A", ck::NoParent,
                                     {trackClaiming(ck::PositionTrack, 5, {{0, 0, {}, {1, 2, 3}}}),
                                      track(ck::ScaleTrack, {{4, 0, {}, {2, 2, 2}}})})}),
         [](const Scene& s) {
             // One key is read of the five claimed.
             EXPECT_EQ(s.objects[0].asset.positionTrack.count, 1);
             // The scale track after the short position track is still read, with its key at frame
             // 4.
             ASSERT_EQ(s.objects[0].asset.scaleTrack.count, 1);
             EXPECT_EQ(s.objects[0].asset.scaleTrack.keys[0].frame, 4);
         },
         "object \"A\": the position track (chunk 0xB020 at offset"},
        // A vertex list whose length runs on into the next object: read up to the end of
        // its mesh; the next object is still an object of its own.
        {"a vertex list longer than its mesh",
         modelFile({mesh("A", {chunkWithLength(ck::Vertices, 6 + 2 + 36 + 100, {u16(3), three})}), tri("B")}),
         [](const Scene& s) {
             // The vertex list claims 6 + 2 + 36 + 100 = 144 bytes, 100 more than it holds. It is
             // cut at the end of its mesh, and B after it is still a whole object.
             ASSERT_EQ(s.objects.size(), 2u);
             EXPECT_EQ(s.objects[0].asset.vertexCount, 3);
             EXPECT_EQ(s.objects[1].asset.name, "B");
             EXPECT_EQ(s.objects[1].asset.faceCount, 1);
         },
         "chunk 0x4110 at offset 26 runs 100 bytes past the end of its parent, chunk 0x4100 at offset 20"},
    };
    // Every case here must give exactly one warning line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = load(c.file);
        c.expect(l.scene);
        expectWarnings(l.result, {c.warning});
    }
}

TEST(HostileFiles, WhatIsLeftOutIsSaidOncePerKind) {
    const Bytes three = vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    Bytes tenLights, badMeshes;
    // Ten lights, two more than the eight a scene keeps.
    for (int i = 0; i < 10; ++i) tenLights = cat({tenLights, light("L" + std::to_string(i), {})});
    // Each of the 30 meshes has one face naming vertex 5 of its 3. The same kind of loss, 30 times
    // over, must fold into one line ending "(and 29 more like it)".
    for (int i = 0; i < 30; ++i) badMeshes = cat({badMeshes, mesh("M" + std::to_string(i), {three, faces({{0, 1, 5, 0}})})});
    // Each case must give exactly one warning line, and that line must hold every listed fragment.
    const struct {
        const char* what;
        Bytes file;
        std::vector<std::string> warnings;
    } cases[] = {
        {"faces naming vertices that do not exist",
         modelFile({mesh("A", {three, faces({{0, 1, 2, 0}, {0, 1, 3, 0}, {9, 9, 9, 0}})})}),
         {"object \"A\": 2 faces name vertices it does not have (it has 3; mesh chunk 0x4100 at offset 20), dropped"}},
        {"the same loss in 30 meshes", modelFile({badMeshes}), {"object \"M0\": 1 face names vertices", "(and 29 more like it)"}},
        {"texture coordinates past the vertices, and before them",
         modelFile({mesh("A", {three, texCoords({{0, 0}, {0, 0}, {0, 0}, {1, 1}})}), mesh("B", {texCoords({{0, 0}}), three})}),
         {"object \"A\": the texture coordinate list (chunk 0x4140 at offset 70) has 1 more entry than its 3 vertices; "
          "ignored (and 1 more like it)"}},
        {"a second vertex list", modelFile({mesh("A", {three, faces({{0, 1, 2, 0}}), three})}),
         {"object \"A\": a second vertex list (chunk 0x4110 at offset 86) replaces the first"}},
        {"ten lights", modelFile({tenLights}), {"the file holds 10 lights; a scene keeps the first 8 and ignores the rest"}},
        {"a light, a camera and local axes too short to read",
         modelFile({chunk(ck::NamedObject, {name("L"), chunk(ck::Light, {floats({1, 2})})}),
                    chunk(ck::NamedObject, {name("C"), chunk(ck::Camera, {floats({1, 2, 3})})}),
                    mesh("A", {chunk(ck::LocalAxes, {floats({1, 0, 0})})})}),
         {"light \"L\" (chunk 0x4600 at offset 20) holds 8 of its 12 bytes and is not read (and 2 more like it)"}},
        {"a chunk that is no object part, before a light",
         modelFile({chunk(ck::NamedObject, {name("A"), chunk(ck::TriMesh, {three}), chunk(0x1234, {u32(0)}),
                                            chunk(ck::Light, {floats({1, 2, 3})})})}),
         {"object \"A\": chunk 0x1234 at offset 70 is not an object part, so the 18 bytes after it in chunk 0x4000 at "
          "offset 12 are not read"}},
        {"a keyframer before the editor",
         chunk(ck::Main, {chunk(ck::Keyframer, {chunk(ck::KeyframeRange, {u32(1), u32(2)})}), chunk(ck::Editor, {tri("A")})}),
         {"chunk 0xB000 at offset 6 comes before any editor chunk and is not read"}},
        {"a keyframe range, a pivot, a node header and a track too short",
         modelFile({tri("A")}, {chunk(ck::KeyframeRange, {u32(1)}),
                                node(ck::ObjectNode, "A", ck::NoParent,
                                     {chunk(ck::Pivot, {floats({1, 2})}), chunk(ck::PositionTrack, {u16(0)})}),
                                chunk(ck::ObjectNode, {chunk(ck::NodeHeader, {name("A"), u16(0)})})}),
         {"the keyframe range (chunk 0xB008 at offset", "(and 3 more like it)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Loaded l = load(c.file);
        ASSERT_EQ(l.result.warnings.size(), 1u) << ::testing::PrintToString(l.result.warnings);
        for (const std::string& fragment : c.warnings)
            EXPECT_NE(l.result.warnings[0].find(fragment), std::string::npos) << l.result.warnings[0];
    }
}

TEST(HostileFiles, AFileCutAnywhereSaysSoOnce) {
    const Bytes whole = modelFile({tri("A"), light("L", {1, 2, 3}, {colour(1, 0, 0)}), camera("C", {}, {0, 0, 1}, 0, 50)},
                                  {chunk(ck::KeyframeRange, {u32(0), u32(10)}),
                                   node(ck::ObjectNode, "A", ck::NoParent, {track(ck::PositionTrack, {{0, 0, {}, {1, 1, 1}}})})});
    // The uncut file loads without a single warning, so every warning below comes from the cut.
    const Loaded full = load(whole);
    EXPECT_TRUE(full.result.warnings.empty());
    // Cuts the file at every size from one chunk header up to one byte short of the whole.
    for (size_t size = chunk3ds::HeaderBytes; size < whole.size(); ++size) {
        SCOPED_TRACE("cut to " + std::to_string(size) + " bytes");
        const Bytes cut(whole.begin(), whole.begin() + ptrdiff_t(size));
        const Loaded l = load(cut);
        // However many chunks end with the file, the cut is one line, and the first.
        ASSERT_FALSE(l.result.warnings.empty());
        // The first line must begin with the main chunk's claim. For example, a 200-byte file cut
        // to 150 gives "claims 200 bytes, 50 more than the file holds".
        EXPECT_EQ(l.result.warnings[0].find("the file is cut short: chunk 0x4D4D at offset 0 claims " +
                                            std::to_string(whole.size()) + " bytes, " + std::to_string(whole.size() - size) +
                                            " more than the file holds"),
                  0u)
            << l.result.warnings[0];
        // No later line repeats the cut, even though the inner chunks open at the cut also run
        // past the data.
        for (size_t i = 1; i < l.result.warnings.size(); ++i)
            EXPECT_EQ(l.result.warnings[i].find("the file is cut short"), std::string::npos) << l.result.warnings[i];
        // Never more than the whole file holds.
        EXPECT_LE(l.scene.objects.size(), full.scene.objects.size());
        // The whole file holds one light and one camera, and its triangle has 3 vertices. A cut
        // file may hold fewer but never more.
        EXPECT_LE(l.scene.lights.size(), 1u);
        EXPECT_LE(l.scene.cameras.size(), 1u);
        for (const Object& o : l.scene.objects) EXPECT_LE(o.asset.vertexCount, 3);
    }
}

TEST(HostileFiles, TheMessageNamesTheFileOnce) {
    Load3dsResult r;
    // With no error and no warnings, there is nothing to say, so the message is empty.
    EXPECT_EQ(load3dsMessage("M\\A.3DS", r), "");
    r.warnings = {"first loss", "second loss"};
    // The file name is quoted once, and the warnings follow, joined by "; ".
    EXPECT_EQ(load3dsMessage("M\\A.3DS", r), "model \"M\\A.3DS\": first loss; second loss");
    // On an error, the error comes first, then the note that earlier data is kept, then the
    // warnings.
    r.ok = false;
    r.error = "chunk 0x4000 at offset 12 has length 0, less than its 6-byte header";
    EXPECT_EQ(load3dsMessage("M\\A.3DS", r),
              "model \"M\\A.3DS\": chunk 0x4000 at offset 12 has length 0, less than its 6-byte header; the scene keeps "
              "what was read before it; first loss; second loss");
}
