// gltolv-tool 3ds dump run as the real program: its JSON, read back with a parser,
// holds what the fixture holds and what the loader loads, field by field; a refused
// file gives {"error": ...} and status 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "chunk_builder.h"
#include "models/load3ds.h"
#include "test_support.h"

using namespace fixture;
namespace ck = chunk3ds;

namespace {

// ---- A small JSON reader: enough for the dump, strict about the grammar. ----

struct Value {
    // Kind says which of the fields below holds the value; a default Value is Null.
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool b = false;
    double n = 0;
    std::string s;  // bytes: \u0000..\u00ff become one byte each
    std::vector<Value> items;
    std::map<std::string, Value> fields;

    // A missing key records a failure and returns a shared empty Null value. Chained lookups such
    // as v["a"]["b"] therefore go on without crashing.
    const Value& operator[](const std::string& key) const {
        static const Value missing;
        auto it = fields.find(key);
        EXPECT_TRUE(it != fields.end()) << "no key " << key;
        return it == fields.end() ? missing : it->second;
    }
    // Works the same way for an index past the end.
    const Value& operator[](size_t i) const {
        static const Value missing;
        EXPECT_LT(i, items.size());
        return i < items.size() ? items[i] : missing;
    }
};

struct Parser {
    // Refers to the caller's text, which must outlive the parser. p is the read position, and
    // failed stays set once any rule is broken.
    const std::string& t;
    size_t p = 0;
    bool failed = false;

    // Skips the four JSON whitespace characters.
    void space() {
        while (p < t.size() && (t[p] == ' ' || t[p] == '\n' || t[p] == '\t' || t[p] == '\r')) ++p;
    }
    // Skips whitespace first, then takes c only if it is next.
    bool eat(char c) {
        space();
        if (p < t.size() && t[p] == c) return ++p, true;
        return false;
    }
    // Matches a literal at p without skipping whitespace; value() has already skipped it.
    bool word(const char* w) {
        const size_t n = std::strlen(w);
        if (t.compare(p, n, w) != 0) return false;
        p += n;
        return true;
    }
    std::string string() {
        std::string out;
        // A string must open with a quote after optional whitespace.
        if (!eat('"')) return failed = true, out;
        while (p < t.size() && t[p] != '"') {
            const unsigned char c = uint8_t(t[p++]);
            // Raw bytes below 0x20 or from 0x80 up are refused, since the dump must escape both.
            // They are still copied, so parsing can go on.
            if (c < 0x20 || c >= 0x80) failed = true;  // the dump escapes these
            if (c != '\\') {
                out += char(c);
                continue;
            }
            const char e = p < t.size() ? t[p++] : 0;
            if (e == 'u' && p + 4 <= t.size()) {
                const unsigned code = unsigned(std::stoul(t.substr(p, 4), nullptr, 16));
                p += 4;
                if (code > 0xFF) failed = true;
                out += char(code);
            } else if (e == '"' || e == '\\' || e == '/') {
                out += e;
            } else if (e == 'n' || e == 't' || e == 'r' || e == 'b' || e == 'f') {
                out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e == 'b' ? '\b' : '\f';
            } else {
                failed = true;
            }
        }
        // Text that ends without a closing quote fails here.
        if (!eat('"')) failed = true;
        return out;
    }
    Value value() {
        Value v;
        space();
        if (p >= t.size()) return failed = true, v;
        const char c = t[p];
        if (c == '{') {
            v.kind = Value::Object;
            ++p;
            // An empty object is accepted at once. Otherwise members are read until no comma
            // follows or a failure stops the loop.
            if (eat('}')) return v;
            do {
                std::string k = string();
                if (!eat(':')) failed = true;
                // A repeated key keeps its last value.
                v.fields[k] = value();
            } while (!failed && eat(','));
            if (!eat('}')) failed = true;
        } else if (c == '[') {
            v.kind = Value::Array;
            ++p;
            // An empty array is accepted at once; otherwise items are read as members are above.
            if (eat(']')) return v;
            do v.items.push_back(value());
            while (!failed && eat(','));
            if (!eat(']')) failed = true;
        } else if (c == '"') {
            v.kind = Value::String;
            v.s = string();
        } else if (word("null")) {
        } else if (word("true") || word("false")) {
            v.kind = Value::Bool;
            // true ends in "ue" and false in "se", so the two characters before p tell them apart.
            v.b = t[p - 1] == 'e' && t[p - 2] == 'u';
        } else {
            // JSON numbers only: no NaN, Infinity, hex or leading '+'.
            const size_t start = p;
            // A leading minus is allowed. The scan then takes any run of digits, dots, exponent
            // letters and signs, which strtod reads.
            if (t[p] == '-') ++p;
            while (p < t.size() && std::strchr("0123456789.eE+-", t[p])) ++p;
            // A number must be non-empty and end in a digit, so "-", "1." and "1e" are refused.
            if (p == start || !std::isdigit(uint8_t(t[p - 1]))) return failed = true, v;
            v.kind = Value::Number;
            v.n = std::strtod(t.substr(start, p - start).c_str(), nullptr);
        }
        return v;
    }
};

bool parseJson(const std::string& text, Value& v) {
    Parser ps{text};
    v = ps.value();
    ps.space();
    // The whole text must be one value, with only whitespace after it.
    return !ps.failed && ps.p == text.size();
}

// ---- Comparing the dump with the records. ----

// A float read back exactly; non-finite values are null.
void expectFloat(const Value& v, float want, const std::string& where) {
    // Non-finite floats must be dumped as null.
    if (!std::isfinite(want)) {
        EXPECT_EQ(v.kind, Value::Null) << where;
        return;
    }
    ASSERT_EQ(v.kind, Value::Number) << where;
    // The comparison is exact after narrowing to float, so the dump must print enough digits for
    // each float to read back unchanged.
    EXPECT_EQ(float(v.n), want) << where;
}

void expectFloats(const Value& v, const float* want, size_t n, const std::string& where) {
    ASSERT_EQ(v.kind, Value::Array) << where;
    ASSERT_EQ(v.items.size(), n) << where;
    for (size_t i = 0; i < n; ++i) expectFloat(v.items[i], want[i], where + "[" + std::to_string(i) + "]");
}

void expectVec3(const Value& v, const Vec3& w, const std::string& where) {
    const float f[3] = {w.x, w.y, w.z};
    expectFloats(v, f, 3, where);
}

void expectQuat(const Value& v, const Quaternion& q, const std::string& where) {
    const float f[4] = {q.w, q.x, q.y, q.z};
    expectFloats(v, f, 4, where);
}

void expectTrack(const Value& v, const KeyTrack& t, const std::string& where) {
    // The count and the keys array must both agree with the track, key by key.
    EXPECT_EQ(v["key_count"].n, t.count) << where;
    ASSERT_EQ(v["keys"].items.size(), size_t(t.count)) << where;
    for (size_t i = 0; i < size_t(t.count); ++i) {
        const Value& k = v["keys"][i];
        const std::string at = where + " key " + std::to_string(i);
        EXPECT_EQ(k["frame"].n, t.keys[i].frame) << at;
        expectFloat(k["tangent_scale"], t.keys[i].tangentScale, at);
        expectVec3(k["value"], t.keys[i].value, at);
        expectVec3(k["tangent"], t.keys[i].tangent, at);
    }
}

void expectObject(const Value& v, const Object& o) {
    // w prefixes the failure messages with the object's name.
    const std::string& w = o.asset.name;
    EXPECT_EQ(v["name"].s, o.asset.name);
    EXPECT_EQ(v["is_dummy"].b, o.asset.isDummy);
    EXPECT_EQ(v["vertex_count"].n, o.asset.vertexCount);
    EXPECT_EQ(v["face_count"].n, o.asset.faceCount);
    EXPECT_EQ(v["tex_coord_count"].n, o.asset.texCoordCount);
    ASSERT_EQ(v["vertices"].items.size(), size_t(o.asset.vertexCount));
    ASSERT_EQ(v["vertex_normals"].items.size(), size_t(o.asset.vertexCount));
    // Texture coordinates are listed once per vertex, not per tex_coord_count; each is the two
    // floats at texCoords[2i].
    ASSERT_EQ(v["tex_coords"].items.size(), size_t(o.asset.vertexCount));
    for (size_t i = 0; i < size_t(o.asset.vertexCount); ++i) {
        expectVec3(v["vertices"][i], o.asset.vertices[i], w + " vertex");
        expectVec3(v["vertex_normals"][i], o.asset.vertexNormals[i], w + " vertex normal");
        expectFloats(v["tex_coords"][i], &o.asset.texCoords[2 * i], 2, w + " tex coord");
    }
    ASSERT_EQ(v["faces"].items.size(), size_t(o.asset.faceCount));
    ASSERT_EQ(v["face_flags"].items.size(), size_t(o.asset.faceCount));
    for (size_t f = 0; f < size_t(o.asset.faceCount); ++f) {
        // Faces are stored flat, three indices per face.
        for (size_t k = 0; k < 3; ++k) EXPECT_EQ(v["faces"][f][k].n, o.asset.faces[3 * f + k]);
        EXPECT_EQ(v["face_flags"][f].n, o.asset.faceFlags[f]);
        expectVec3(v["face_normals"][f], o.asset.faceNormals[f], w + " face normal");
    }
    if (o.asset.hasBounds) {
        // The box's min is corner 0 and its max is corner 7 of the eight corners.
        expectVec3(v["bounding_box"]["min"], o.asset.boundingCorners[0], w + " min");
        expectVec3(v["bounding_box"]["max"], o.asset.boundingCorners[7], w + " max");
        for (size_t i = 0; i < 8; ++i) expectVec3(v["bounding_corners"][i], o.asset.boundingCorners[i], w + " corner");
    } else {
        // Objects without bounds dump both the box and the corners as null.
        EXPECT_EQ(v["bounding_box"].kind, Value::Null);
        EXPECT_EQ(v["bounding_corners"].kind, Value::Null);
    }
    expectVec3(v["pivot"], o.asset.pivot, w + " pivot");
    expectFloats(v["mesh_matrix"], o.asset.meshMatrix.m, 16, w + " matrix");
    expectFloats(v["mesh_matrix_inverse"], o.asset.meshMatrixInverse.m, 16, w + " inverse");
    EXPECT_EQ(v["parent_id"].n, o.asset.parentId);
    EXPECT_EQ(v["parent_name"].s, o.asset.parentName);
    expectTrack(v["position_track"], o.asset.positionTrack, w + " position");
    expectTrack(v["scale_track"], o.asset.scaleTrack, w + " scale");
    // Rotation keys are compared by frame and quaternion only, in w, x, y, z order.
    const RotationTrack& r = o.asset.rotationTrack;
    const Value& rv = v["rotation_track"];
    EXPECT_EQ(rv["key_count"].n, r.count);
    ASSERT_EQ(rv["keys"].items.size(), size_t(r.count));
    for (size_t i = 0; i < size_t(r.count); ++i) {
        EXPECT_EQ(rv["keys"][i]["frame"].n, r.keys[i].frame);
        expectQuat(rv["keys"][i]["q"], r.keys[i].q, w + " rotation");
    }
}

struct ToolRun {
    // The exit status and the captured stream.
    int status;
    std::string out;
};

// gltolv-tool 3ds with these words; standard output only, or standard error only.
ToolRun tool3ds(const std::string& args, bool errors = false) {
    ToolRun r;
    // With errors, "2>&1 >/dev/null" first points standard error at the captured stream, then
    // sends standard output to /dev/null. Only error text is captured, so the order of the two
    // redirects matters.
    const std::string redirect = errors ? " 2>&1 >/dev/null" : " 2>/dev/null";
    // The braces group the command so the redirects apply to it as a whole; GLTOLV_TOOL is the
    // path of the built program.
    r.status = runCommand("{ " + std::string(GLTOLV_TOOL) + " 3ds " + args + redirect + "; }", &r.out);
    return r;
}

std::string writeFixture(const std::string& fileName, const Bytes& bytes) {
    // Made once per process; every fixture in these tests shares this directory.
    static const std::filesystem::path dir = makeTempDir("model3ds-dump");
    const std::filesystem::path p = dir / fileName;
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
}

}  // namespace

TEST(DumpTool, PrintsTheLoadedSceneFieldByField) {
    // The test is skipped, not failed, when the program has not been built.
    if (!std::filesystem::exists(GLTOLV_TOOL)) GTEST_SKIP() << "build gltolv-tool first";
    const float nan = std::nanf("");
    // Seven bytes: a quote, a backslash, a control byte and a byte above 0x7F. The dump must
    // escape each of them, and the parser must turn each back into the same byte.
    const std::string oddName = std::string("q\"b\\s\x01\xE9", 7);
    // The fixture spans an ambient colour and a mesh with a NaN vertex, fewer texture coordinates
    // than vertices, local axes and three faces. It also has a camera, a light with a colour, and
    // a keyframer with object, dummy, camera and light nodes.
    const Bytes file = modelFile(
        {chunk(ck::Ambient, {colour(0.25f, 0.5f, 1)}),
         mesh(oddName, {vertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.125f}, {nan, 0, 0}}),
                        texCoords({{0.25f, 0.75f}, {1, 0}}), localAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}),
                        faces({{0, 1, 2, 7}, {1, 3, 2, 7}, {0, 2, 1, 3}})}),
         camera("Cam", {1, 2, 3}, {0, 0, 0}, 0.5f, 28), light("Sun", {0, 9, 0}, {colour(1, 0.5f, 0)})},
        {chunk(ck::KeyframeRange, {u32(0), u32(120)}),
         node(ck::ObjectNode, oddName, ck::NoParent,
              {track(ck::PositionTrack, {{0, 0, {}, {1, 1, 1}}, {60, ck::KeyTension, {0.25f}, {2, 2, 2}}, {120, 0, {}, {4, 4, 4}}}),
               track(ck::RotationTrack, {{0, 0, {}, {0, 0, 0, 1}}, {60, 0, {}, {1.5707964f, 0, 0, 1}}, {120, 0, {}, {1.5707964f, 0, 0, 1}}})}),
         node(ck::ObjectNode, "$$$DUMMY", 0, {chunk(ck::InstanceName, {name("Helper")})}),
         node(ck::CameraNode, "Cam", ck::NoParent, {track(ck::RollTrack, {{0, 0, {}, {0.75f}}}), track(ck::FovTrack, {{5, 0, {}, {40}}})}),
         node(ck::LightNode, "Sun", ck::NoParent, {track(ck::PositionTrack, {{0, 0, {}, {0, 9, 0}}})})});
    // The loader's own result is the reference for the field-by-field comparison below.
    Scene scene = loadAccepted(file);
    // The mesh and the dummy node make two objects.
    ASSERT_EQ(scene.objects.size(), 2u);

    const ToolRun r = tool3ds("dump " + writeFixture("scene.3ds", file));
    ASSERT_EQ(r.status, 0);
    Value v;
    ASSERT_TRUE(parseJson(r.out, v)) << r.out;
    EXPECT_EQ(v["warnings"].kind, Value::Array);
    EXPECT_TRUE(v["warnings"].items.empty());

    // What the fixture holds.
    EXPECT_EQ(v["object_count"].n, 2);
    EXPECT_EQ(v["camera_count"].n, 1);
    EXPECT_EQ(v["light_count"].n, 1);
    EXPECT_EQ(v["keyframe_end"].n, 120);
    const float ambient[3] = {0.25f, 0.5f, 1};
    expectFloats(v["ambient"], ambient, 3, "ambient");
    const Value& o = v["objects"][0];
    EXPECT_EQ(o["name"].s, oddName);
    EXPECT_EQ(o["vertex_count"].n, 5);
    EXPECT_EQ(o["tex_coord_count"].n, 2);
    // The NaN x of vertex 4 comes out as null.
    EXPECT_EQ(o["vertices"][4][0].kind, Value::Null);
    EXPECT_EQ(o["vertices"][3][2].n, 0.125);
    // The fixture's v of 0.75 is dumped as -0.75.
    EXPECT_EQ(o["tex_coords"][0][1].n, -0.75);
    // Vertex 2 has no texture coordinate in the file, so it reads 0.
    EXPECT_EQ(o["tex_coords"][2][0].n, 0.0);
    EXPECT_EQ(o["faces"][1][1].n, 3);
    EXPECT_EQ(o["face_flags_histogram"].items.size(), 2u);
    // The histogram pairs each flag value with its count, lowest flag first: flag 3 once, then
    // flag 7 twice.
    EXPECT_EQ(o["face_flags_histogram"][0][0].n, 3);
    EXPECT_EQ(o["face_flags_histogram"][0][1].n, 1);
    EXPECT_EQ(o["face_flags_histogram"][1][0].n, 7);
    EXPECT_EQ(o["face_flags_histogram"][1][1].n, 2);
    // The local axes' origin (1, 2, 3) gives a pivot whose z is -3.
    EXPECT_EQ(o["pivot"][2].n, -3);
    EXPECT_EQ(o["parent_id"].n, ck::NoParent);
    EXPECT_EQ(o["position_track"]["keys"][1]["tangent_scale"].n, 0.25);
    EXPECT_EQ(o["position_track"]["keys"][1]["tangent"][0].n, 0.75);
    const Value& rot = o["rotation_track"]["keys"];
    // The first key has no in control and the last has no out control; the middle key has both.
    EXPECT_EQ(rot[0]["in_control"].kind, Value::Null);
    EXPECT_EQ(rot[0]["out_control"].kind, Value::Array);
    EXPECT_EQ(rot[1]["in_control"].kind, Value::Array);
    EXPECT_EQ(rot[2]["out_control"].kind, Value::Null);
    EXPECT_NEAR(rot[2]["q"][3].n, 1.0, 1e-6);
    const Value& dummy = v["objects"][1];
    // The dummy takes its name from the InstanceName chunk and its parent from index 0, the mesh's
    // node.
    EXPECT_EQ(dummy["name"].s, "Helper");
    EXPECT_TRUE(dummy["is_dummy"].b);
    EXPECT_EQ(dummy["parent_name"].s, oddName);
    EXPECT_EQ(dummy["bounding_box"].kind, Value::Null);
    EXPECT_EQ(dummy["scale_track"]["key_count"].n, 0);
    const Value& cam = v["cameras"][0];
    EXPECT_EQ(cam["lens"].n, 28);
    EXPECT_EQ(cam["z_scale"].n, 1);
    EXPECT_EQ(cam["roll_track"]["keys"][0]["value"][0].n, 0.75);
    EXPECT_EQ(cam["fov_track"]["keys"][0]["frame"].n, 5);
    EXPECT_EQ(cam["target_track"]["key_count"].n, 0);
    EXPECT_EQ(v["lights"][0]["colour"][1].n, 0.5);

    // Everything the loader loaded.
    for (size_t i = 0; i < scene.objects.size(); ++i) {
        // Each object is compared with the loaded scene, field by field.
        SCOPED_TRACE("object " + std::to_string(i));
        expectObject(v["objects"][i], scene.objects[i]);
    }
    const Camera& c = scene.cameras[0];
    expectVec3(cam["position"], c.position, "camera position");
    expectVec3(cam["target"], c.target, "camera target");
    expectFloat(cam["roll"], c.roll, "roll");
    expectTrack(cam["position_track"], c.positionTrack, "camera position");
    expectTrack(cam["roll_track"], c.rollTrack, "camera roll");
    expectTrack(cam["fov_track"], c.fovTrack, "camera fov");
    expectVec3(v["lights"][0]["position"], scene.lights[0].position, "light");
    expectTrack(v["lights"][0]["position_track"], scene.lights[0].positionTrack, "light position");
}

TEST(DumpTool, RefusedAndMissingFiles) {
    if (!std::filesystem::exists(GLTOLV_TOOL)) GTEST_SKIP() << "build gltolv-tool first";
    // A chunk of length 0 inside the editor, at offset 12.
    const Bytes bad = chunk(ck::Main, {chunk(ck::Editor, {chunkWithLength(ck::NamedObject, 0, {name("A")})})});
    ToolRun r = tool3ds("dump " + writeFixture("bad.3ds", bad));
    EXPECT_EQ(r.status, 1);
    Value v;
    ASSERT_TRUE(parseJson(r.out, v)) << r.out;
    ASSERT_EQ(v.kind, Value::Object);
    // A refused file dumps an object whose only key is the error.
    EXPECT_EQ(v.fields.size(), 1u);
    EXPECT_NE(v["error"].s.find("offset 12"), std::string::npos) << v["error"].s;

    // Not a model: an empty scene, as the player would load it.
    r = tool3ds("dump " + writeFixture("text.3ds", Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(parseJson(r.out, v)) << r.out;
    EXPECT_EQ(v["object_count"].n, 0);
    EXPECT_TRUE(v["objects"].items.empty());

    // writeFixture made "missing-dir" a file, so the path below it cannot be opened.
    EXPECT_EQ(tool3ds("dump " + writeFixture("missing-dir", {}) + "/none.3ds").status, 1);
    // Status 2 means a wrong number of words or an unknown command.
    EXPECT_EQ(tool3ds("dump").status, 2);
    EXPECT_EQ(tool3ds("dump a b").status, 2);
    EXPECT_EQ(tool3ds("print x.3ds").status, 2);
}

TEST(DumpTool, DamagedFilesListWhatWasLeftOutAndExit1) {
    if (!std::filesystem::exists(GLTOLV_TOOL)) GTEST_SKIP() << "build gltolv-tool first";
    // 300 empty editor chunks before a mesh whose vertex list counts 9 and holds 3, one
    // of its faces naming a vertex it does not have: one object, two losses.
    Bytes editors;
    // Each empty editor chunk is 6 bytes, so the mesh starts at 6 + 300 × 6 = 1806. Its 6-byte
    // header, the name "A" with its zero and the 6-byte mesh header then put the vertex list at
    // 1820, the offset the warning names.
    for (int i = 0; i < 300; ++i) editors = cat({editors, chunk(ck::Editor)});
    // The vertex chunk counts 9 but holds the floats of three vertices. The second face names
    // vertex 5, which is not there, and that face is dropped.
    const Bytes file = chunk(ck::Main, {editors, mesh("A", {chunk(ck::Vertices, {u16(9), floats({0, 0, 0, 1, 0, 0, 0, 1, 0})}),
                                                            faces({{0, 1, 2, 0}, {0, 1, 5, 0}})})});
    const std::string path = writeFixture("damaged.3ds", file);
    ToolRun r = tool3ds("dump " + path);
    EXPECT_EQ(r.status, 1);
    Value v;
    ASSERT_TRUE(parseJson(r.out, v)) << r.out;
    EXPECT_EQ(v["object_count"].n, 1);
    EXPECT_EQ(v["objects"][0]["vertex_count"].n, 3);
    EXPECT_EQ(v["objects"][0]["face_count"].n, 1);
    // The vertex loss comes first, then the face loss.
    ASSERT_EQ(v["warnings"].items.size(), 2u) << r.out;
    EXPECT_NE(v["warnings"][0].s.find("the vertex list (chunk 0x4110 at offset 1820) counts 9 vertices but holds 3"),
              std::string::npos)
        << v["warnings"][0].s;
    EXPECT_NE(v["warnings"][1].s.find("1 face names vertices it does not have"), std::string::npos) << v["warnings"][1].s;

    // Standard error: one message naming the file, holding both.
    r = tool3ds("dump " + path, true);
    EXPECT_EQ(r.status, 1);
    // The same two warnings, joined by "; ", follow the "3ds: model" prefix and the quoted path on
    // one line.
    EXPECT_EQ(r.out, "3ds: model \"" + path + "\": " + v["warnings"][0].s + "; " + v["warnings"][1].s + "\n");
}
