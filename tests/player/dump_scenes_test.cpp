// gltolv --dump-scenes on a small production on disk: a model with a soft ball, an
// open sheet and two lights, read back from the JSON it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "models/chunk_ids.h"
#include "platform/display.h"
#include "render/vecmath.h"
#include "resources/bytes.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a 3DS-style chunk: a u16 id, then a u32 total size that counts the header bytes and the
// body, then the body.
Bytes chunk(uint16_t id, const Bytes& body) {
    Bytes out;
    ByteWriter w{out};
    w.u16(id);
    w.u32(uint32_t(chunk3ds::HeaderBytes + body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The size + 1 keeps the terminating NUL from c_str, so names are stored NUL-terminated.
Bytes name(const std::string& text) { return Bytes(text.c_str(), text.c_str() + text.size() + 1); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The vertex list is a u16 count followed by x, y, z floats. The face list is a u16 count followed
// by three corner indices and a zero word per face. Counts are cut to u16, and the chunks nest as
// NamedObject > TriMesh > Vertices and Faces.
Bytes mesh(const std::string& objectName, const std::vector<Vec3>& vertices, const std::vector<uint16_t>& corners) {
    Bytes v, f;
    ByteWriter vw{v}, fw{f};
    vw.u16(uint16_t(vertices.size()));
    for (const Vec3& p : vertices) vw.f32(p.x), vw.f32(p.y), vw.f32(p.z);
    fw.u16(uint16_t(corners.size() / 3));
    for (size_t i = 0; i < corners.size(); i += 3) fw.u16(corners[i]), fw.u16(corners[i + 1]), fw.u16(corners[i + 2]), fw.u16(0);
    return chunk(chunk3ds::NamedObject,
                 cat({name(objectName), chunk(chunk3ds::TriMesh, cat({chunk(chunk3ds::Vertices, v), chunk(chunk3ds::Faces, f)}))}));
}

// The position floats lie directly in the Light chunk's body, ahead of its ColourFloat sub-chunk.
Bytes light(const std::string& objectName, const Vec3& p, float r, float g, float b) {
    Bytes pos, colour;
    ByteWriter pw{pos}, cw{colour};
    pw.f32(p.x), pw.f32(p.y), pw.f32(p.z);
    cw.f32(r), cw.f32(g), cw.f32(b);
    return chunk(chunk3ds::NamedObject,
                 cat({name(objectName), chunk(chunk3ds::Light, cat({pos, chunk(chunk3ds::ColourFloat, colour)}))}));
}

// A closed tetrahedron BALL, an open two-triangle SHEET and two lights.
Bytes model() {
    // In Ball each of the 6 edges is shared by two of the 4 faces, so it is closed. Sheet's two
    // triangles share only edge 1-2, which leaves 4 open edges.
    Bytes ball = mesh("Ball", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3});
    Bytes sheet = mesh("Sheet", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
    Bytes editor = chunk(chunk3ds::Editor, cat({ball, sheet, light("Omni01", {1, 2, 3}, 0.5f, 0.25f, 1),
                                                light("Omni02", {4, 5, 6}, 1, 1, 1)}));
    return chunk(chunk3ds::Main, editor);
}

// The definition has three scene blocks: BALLS.3DS, the HILLS terrain, and MISSING.3DS, for which
// no file exists. The expected output counts all three scenes and gives the last one no objects.
// Lines end in CRLF.
const char* Definition =
    "[MATERIALS]\r\n"
    "[3DS]\r\n"
    "SCENENAME=MODELS\\BALLS.3DS\r\n"
    "FOG=0.1,0.2,0.3,0.5,5,60\r\n"
    "PARSYS=OMNI,NOTHING,?,0.5,?,0,0,0,0,1,0,0,-0.01,0,50,100,20,0.5,0.2,0.1,1,0\r\n"
    "[OBJS]\r\n"
    "CURRENTOBJ=BALL\r\n"
    "SHADOW=1\r\n"
    "FLEX=1,0.1,3,2,0.1,0,-1,0,0.1,1,4\r\n"
    "FURMAP=NONE,20,1,0.2,30,0,0,0\r\n"
    "CURRENTOBJ=SHEET\r\n"
    "FLEX=1,0.1,3,2,0.1,0,-1,0,0.1,1,4\r\n"
    "[LIGHTS]\r\n"
    "CURRENTLIGHT=OMNI\r\n"
    "PULSATE=1,0.5,2\r\n"
    "[LODTERRAIN]\r\n"
    "PARAM=HILLS,64,64,1.5,1,1,1,0,2,0.5,10,10,2,0\r\n"
    "[3DS]\r\n"
    "SCENENAME=MODELS\\MISSING.3DS\r\n";

// The path is wrapped in single quotes so a temp path containing spaces reaches the shell as one
// word.
std::string quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace

TEST(DumpScenes, WritesTheScenesAfterLoading) {
    ASSERT_TRUE(ensureDisplay(1024, 768));
    auto dir = makeTempDir("dump-scenes");
    std::filesystem::create_directories(dir / "scr");
    std::filesystem::create_directories(dir / "models");
    // Each temporary ofstream is flushed and closed at the end of its statement, so both files are
    // complete before the player runs. Binary mode keeps the CRLF line ends.
    std::ofstream(dir / "scr" / "scriptqr.ini", std::ios::binary) << Definition;
    const Bytes bytes = model();
    std::ofstream(dir / "models" / "balls.3ds", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    std::string out;
    // The player must still exit 0 even though it refuses one object.
    ASSERT_EQ(runCommand("cd " + quote(dir) + " && GLTOLV_NO_DIALOGS=1 timeout 60 " + GLTOLV_PLAYER +
                             " --dump-scenes scenes.json --window 160x120",
                         &out),
              0)
        << out;
    // The soft sheet is refused by name, and nothing plays.
    EXPECT_NE(out.find("object \"Sheet\" has open edges"), std::string::npos) << out;

    // Read back with a JSON reader of its own, one value per line.
    const char* program = R"(
import json, sys
d = json.load(open(sys.argv[1]))
s = d["scenes"]
ball = next(o for o in s[0]["objects"] if o["name"] == "Ball")
sheet = next(o for o in s[0]["objects"] if o["name"] == "Sheet")
p = s[0]["particle_systems"]
for v in [len(s), s[0]["name"], s[0]["fog_on"], s[0]["fog_end"], s[1]["name"], len(s[1]["objects"]),
          len(s[2]["objects"]),
          ball["flex"]["on"], ball["flex"]["curve_points"], ball["flex"]["control_edges"], ball["face_count"],
          ball["edge_count"], ball["open_edges"], ball["fur_map"]["history_size"], ball["frustum_test"],
          sheet["flex"]["on"], sheet["vertex_count"],
          [l["pulse_phase"] for l in s[0]["lights"]], len(p), p[0]["name"], p[0]["colour"], p[1]["particles"],
          p[0]["view_test"], p[0]["corners"][7][1] > 50]:
    print(json.dumps(v))
)";
    std::ofstream(dir / "read.py") << program;
    // Each value is printed as one JSON line, so the whole output can be compared with one string.
    // Note that the scene name's single backslash appears doubled in its JSON form.
    ASSERT_EQ(runCommand("python3 " + quote(dir / "read.py") + " " + quote(dir / "scenes.json"), &out), 0) << out;
    EXPECT_EQ(out,
              "3\n"
              "\"MODELS\\\\BALLS.3DS\"\n"
              "true\n"
              "60\n"
              "\"HILLS\"\n"
              "1\n"       // the terrain's scene holds its terrain object
              "0\n"
              "true\n"
              "5\n"
              "6\n"
              "40\n"       // (3 x 5 - 5) faces for each of 4 control faces
              "60\n"       // the rounded mesh of a shadow caster, closed
              "0\n"
              "10\n"       // round(20 x 30 / 60) fur snapshots
              "true\n"
              "false\n"
              "4\n"
              "[0.5, 1]\n"
              "2\n"
              "\"Omni01\"\n"
              "[0.5, 0.5, 1]\n"
              "50\n"
              "true\n"
              "true\n");
}

TEST(DumpScenes, ExcludesTheOtherRunsWithoutPlaying) {
    std::string out;
    // --dump-scenes with --snapshot is a usage error, exit 2. --help must list the option.
    EXPECT_EQ(runCommand(std::string(GLTOLV_PLAYER) + " --dump-scenes a.json --snapshot 1 b.png", &out), 2);
    EXPECT_NE(out.find("--dump-scenes only loads"), std::string::npos) << out;
    EXPECT_EQ(runCommand(std::string(GLTOLV_PLAYER) + " --help", &out), 0);
    EXPECT_NE(out.find("--dump-scenes OUT.json"), std::string::npos);
}
