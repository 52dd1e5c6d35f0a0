// The written file, read back with a small chunk walker: ids, lengths that add up,
// counts and values, the keyframer's node order and parent indices, and rotation
// keys whose running product gives back the source's orientations.
#include <gtest/gtest.h>

#include <numbers>

#include "model_test_util.h"
#include "render/vecmath.h"

using modeltest::Chunk;
using modeltest::Key;
using modeltest::readTrack;

namespace {

std::vector<float> floats(const Chunk& c, size_t skip = 0) {
    ByteReader r = c.reader();
    r.skip(skip);
    std::vector<float> v;
    while (r.left() >= 4) v.push_back(r.f32());
    EXPECT_EQ(r.left(), 0u);
    return v;
}

// The absolute orientations a rotation track gives, multiplied up as the loader
// does, keeping each product in 32-bit floats as its records do.
std::vector<modeltest::Q> absolute(const std::vector<Key>& keys) {
    std::vector<modeltest::Q> out;
    modeltest::Q q;
    for (const Key& k : keys) {
        q = modeltest::mul(q, modeltest::axisAngle(k.value[0], k.value[1], k.value[2], k.value[3]));
        q = {float(q.w), float(q.x), float(q.y), float(q.z)};
        out.push_back(q);
    }
    return out;
}

const Chunk& node(const Chunk& keyframer, size_t n) {
    static const Chunk none;
    size_t seen = 0;
    for (const Chunk& c : keyframer.children)
        if (c.id >= 0xB002 && c.id <= 0xB005 && seen++ == n) return c;
    ADD_FAILURE() << "no node " << n;
    return none;
}

struct Header {
    std::string name;
    uint16_t parent;
};
Header header(const Chunk& node) {
    const Chunk* h = node.child(0xB010);
    if (!h) return {"(none)", 0};
    ByteReader r = h->reader();
    Header out;
    out.name = r.zeroTerminated();
    r.u16();
    r.u16();
    out.parent = r.u16();
    EXPECT_EQ(r.left(), 0u);
    return out;
}

}  // namespace

TEST(ModelChunks, StructureAndValuesOfASmallModel) {
    const std::vector<uint8_t> bytes = modeltest::compile(
        "ambient 0.1 0.2 0.3\n"
        "frames 5 80\n"
        "light Lamp\n"
        "  position 1 2 3\n"
        "  colour 0.5 0.25 1\n"
        "mesh Tri\n"
        "  v 0 0 0 0.25 0.75\n"
        "  v 1 0 0 1 0\n"
        "  v 0 1 0\n"
        "  f 0 1 2 0x8003\n"
        "  origin 0 0 1\n"
        "  pivot 0.5 0 0\n"
        "  key position 10 1 2 3 tension 0.25 bias -0.5\n"
        "  key position 20 4 5 6\n"
        "camera Eye\n"
        "  position 0 -10 2\n"
        "  target 0 0 0\n"
        "  roll 5\n"
        "  lens 35\n"
        "  key fov 0 40\n"
        "dummy Hub\n"
        "  parent Tri\n");
    const Chunk main = modeltest::walkFile(bytes);
    ASSERT_EQ(main.id, 0x4D4D);
    ASSERT_EQ(main.ids(), (std::vector<uint16_t>{0x0002, 0x3D3D, 0xB000}));

    // Editor: named things in the order of the source; the dummy lives in the keyframer only.
    const Chunk& editor = *main.child(0x3D3D);
    ASSERT_EQ(editor.ids(), (std::vector<uint16_t>{0x3D3E, 0x2100, 0x4000, 0x4000, 0x4000}));
    EXPECT_EQ(floats(*editor.child(0x2100)->child(0x0010)), (std::vector<float>{0.1f, 0.2f, 0.3f}));

    const Chunk& lamp = *editor.child(0x4000, 0);
    EXPECT_EQ(modeltest::nameOf(lamp), "Lamp");
    const Chunk& light = *lamp.child(0x4600);
    EXPECT_EQ(floats(light), (std::vector<float>{1, 2, 3}));
    ASSERT_EQ(light.ids(), (std::vector<uint16_t>{0x0010}));
    EXPECT_EQ(floats(*light.child(0x0010)), (std::vector<float>{0.5f, 0.25f, 1.0f}));

    const Chunk& tri = *editor.child(0x4000, 1);
    EXPECT_EQ(modeltest::nameOf(tri), "Tri");
    ASSERT_EQ(tri.ids(), (std::vector<uint16_t>{0x4100}));
    const Chunk& mesh = *tri.child(0x4100);
    ASSERT_EQ(mesh.ids(), (std::vector<uint16_t>{0x4110, 0x4140, 0x4160, 0x4120}));
    EXPECT_EQ(mesh.child(0x4110)->reader().u16(), 3);
    EXPECT_EQ(floats(*mesh.child(0x4110), 2), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // v is written negated: the loader negates it back.
    EXPECT_EQ(mesh.child(0x4140)->reader().u16(), 3);
    EXPECT_EQ(floats(*mesh.child(0x4140), 2), (std::vector<float>{0.25f, -0.75f, 1, 0, 0, 0}));
    EXPECT_EQ(floats(*mesh.child(0x4160)), (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 1}));
    ByteReader faces = mesh.child(0x4120)->reader();
    EXPECT_EQ(faces.u16(), 1);
    EXPECT_EQ(faces.u16(), 0);
    EXPECT_EQ(faces.u16(), 1);
    EXPECT_EQ(faces.u16(), 2);
    EXPECT_EQ(faces.u16(), 0x8003);
    EXPECT_EQ(faces.left(), 0u);

    const Chunk& eye = *editor.child(0x4000, 2);
    EXPECT_EQ(modeltest::nameOf(eye), "Eye");
    EXPECT_EQ(floats(*eye.child(0x4700)), (std::vector<float>{0, -10, 2, 0, 0, 0, 5, 35}));

    // Keyframer: range, object nodes depth first, then the camera with its target, then lights.
    const Chunk& kf = *main.child(0xB000);
    ASSERT_EQ(kf.ids(), (std::vector<uint16_t>{0xB008, 0xB002, 0xB002, 0xB003, 0xB004, 0xB005}));
    ByteReader range = kf.child(0xB008)->reader();
    EXPECT_EQ(range.i32(), 5);
    EXPECT_EQ(range.i32(), 80);

    const Chunk& triNode = node(kf, 0);
    EXPECT_EQ(triNode.ids(), (std::vector<uint16_t>{0xB030, 0xB010, 0xB013, 0xB020, 0xB021, 0xB022}));
    EXPECT_EQ(header(triNode).name, "Tri");
    EXPECT_EQ(header(triNode).parent, 0xFFFF);
    EXPECT_EQ(floats(*triNode.child(0xB013)), (std::vector<float>{0.5f, 0, 0}));
    const std::vector<Key> pos = readTrack(*triNode.child(0xB020), 3);
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_EQ(pos[0].frame, 10u);
    EXPECT_EQ(pos[0].splineFlags, 0b101);
    EXPECT_EQ(pos[0].spline, (std::vector<float>{0.25f, -0.5f}));  // tension, then bias
    EXPECT_EQ(pos[0].value, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(pos[1].frame, 20u);
    EXPECT_EQ(pos[1].splineFlags, 0);
    EXPECT_EQ(pos[1].value, (std::vector<float>{4, 5, 6}));
    const std::vector<Key> scale = readTrack(*triNode.child(0xB022), 3);
    ASSERT_EQ(scale.size(), 1u);
    EXPECT_EQ(scale[0].value, (std::vector<float>{1, 1, 1}));

    const Chunk& hubNode = node(kf, 1);
    EXPECT_EQ(hubNode.ids(), (std::vector<uint16_t>{0xB030, 0xB010, 0xB011, 0xB013, 0xB020, 0xB021, 0xB022}));
    EXPECT_EQ(header(hubNode).name, "$$$DUMMY");
    EXPECT_EQ(header(hubNode).parent, 0);
    EXPECT_EQ(modeltest::nameOf(*hubNode.child(0xB011)), "Hub");

    const Chunk& camNode = node(kf, 2);
    EXPECT_EQ(camNode.ids(), (std::vector<uint16_t>{0xB030, 0xB010, 0xB020, 0xB023, 0xB024}));
    EXPECT_EQ(header(camNode).name, "Eye");
    EXPECT_EQ(readTrack(*camNode.child(0xB020), 3)[0].value, (std::vector<float>{0, -10, 2}));
    EXPECT_EQ(readTrack(*camNode.child(0xB023), 1)[0].value, (std::vector<float>{40}));
    EXPECT_EQ(readTrack(*camNode.child(0xB024), 1)[0].value, (std::vector<float>{5}));
    const Chunk& targetNode = node(kf, 3);
    EXPECT_EQ(header(targetNode).name, "Eye");
    EXPECT_EQ(readTrack(*targetNode.child(0xB020), 3)[0].value, (std::vector<float>{0, 0, 0}));
    const Chunk& lampNode = node(kf, 4);
    EXPECT_EQ(header(lampNode).name, "Lamp");
    EXPECT_EQ(readTrack(*lampNode.child(0xB020), 3)[0].value, (std::vector<float>{1, 2, 3}));
}

TEST(ModelChunks, RotationKeysMultiplyBackToTheSourceOrientations) {
    // Angles past half a turn and negative ones, axes not of unit length, and a long
    // track whose rounding must not pile up from key to key.
    struct Abs {
        double degrees, x, y, z;
    };
    std::vector<Abs> keys = {{0, 0, 0, 1},    {90, 0, 0, 1},         {270, 1, 1, 0},
                             {-120, 0, 2, 0}, {359, 0.3, -0.2, 0.9}, {10, -1, 0, 0}};
    for (int i = 0; i < 400; ++i) keys.push_back({10.0 + 37.0 * i, std::sin(i * 0.7), std::cos(i * 0.3), 0.5});
    std::string text = "dummy D\n";
    for (size_t i = 0; i < keys.size(); ++i) {
        char line[160];
        std::snprintf(line, sizeof line, "  key rotation %zu %.17g %.17g %.17g %.17g\n", i * 3, keys[i].degrees,
                      keys[i].x, keys[i].y, keys[i].z);
        text += line;
    }
    const Chunk main = modeltest::walkFile(modeltest::compile(text));
    const std::vector<Key> written = readTrack(*node(*main.child(0xB000), 0).child(0xB021), 4);
    ASSERT_EQ(written.size(), keys.size());
    const std::vector<modeltest::Q> got = absolute(written);
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(written[i].frame, i * 3);
        // Each key is an angle in [0, 2 pi] about a unit axis.
        const std::vector<float>& v = written[i].value;
        EXPECT_NEAR(double(v[1]) * v[1] + double(v[2]) * v[2] + double(v[3]) * v[3], 1.0, 1e-6);
        EXPECT_GE(v[0], 0.0f);
        EXPECT_LE(v[0], float(2 * std::numbers::pi));
        const double len = std::sqrt(keys[i].x * keys[i].x + keys[i].y * keys[i].y + keys[i].z * keys[i].z);
        const modeltest::Q want = modeltest::axisAngle(keys[i].degrees * std::numbers::pi / 180, keys[i].x / len,
                                                       keys[i].y / len, keys[i].z / len);
        // The same quaternion, sign included: the player does not flip hemispheres.
        EXPECT_LT(modeltest::distance(got[i], want), 1e-6);
    }
}

TEST(ModelChunks, KeylessNodesGetTheKeysOfWhereTheyStand) {
    // A mesh with turned local axes, an origin and a pivot; a dummy; a camera.
    const Chunk main = modeltest::walkFile(
        modeltest::compile("mesh M\n  box\n  axes 0 1 0  -1 0 0  0 0 1\n  origin 1 2 3\n  pivot 0.5 0 0\n"
                           "dummy D\n  pivot 4 4 4\n"
                           "camera C\n  position 0 -5 0\n  target 0 0 0\n  lens 36\n"));
    const Chunk& kf = *main.child(0xB000);
    // The pivot point stays where it is in the mesh: origin + pivot along the axes.
    const Chunk& m = node(kf, 0);
    EXPECT_EQ(readTrack(*m.child(0xB020), 3)[0].value, (std::vector<float>{1, 2.5f, 3}));
    // The turn draws local axis k back onto the mesh's axis k (column k of the player's matrix).
    const std::vector<modeltest::Q> turn = absolute(readTrack(*m.child(0xB021), 4));
    const Matrix4 r = quatToMatrix({float(turn[0].w), float(turn[0].x), float(turn[0].y), float(turn[0].z)});
    const float axes[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(r.m[col * 4 + row], axes[col][row], 1e-6) << col << row;
    EXPECT_EQ(readTrack(*m.child(0xB022), 3)[0].value, (std::vector<float>{1, 1, 1}));
    // A dummy without keys is an identity node, whatever its pivot.
    const Chunk& d = node(kf, 1);
    EXPECT_EQ(readTrack(*d.child(0xB020), 3)[0].value, (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(readTrack(*d.child(0xB021), 4)[0].value[0], 0.0f);
    // A camera: its position, target and roll, and the field of view of its lens on
    // 36 mm wide film (36 mm: 2 atan(1/2)).
    const Chunk& c = node(kf, 2);
    EXPECT_FLOAT_EQ(readTrack(*c.child(0xB023), 1)[0].value[0], float(2 * std::atan(0.5) * 180 / std::numbers::pi));
    EXPECT_EQ(readTrack(*c.child(0xB024), 1)[0].value[0], 0.0f);
}

TEST(ModelChunks, NodesAreDepthFirstWithTheirParentsIds) {
    // Declared children first: the file still lists every parent before its children.
    const Chunk main =
        modeltest::walkFile(modeltest::compile("mesh Leaf\n  box\n  parent Arm\n"
                                               "dummy Arm\n  parent Root\n"
                                               "mesh Root\n  box\n"
                                               "dummy Other\n"
                                               "mesh Twig\n  box\n  parent Root\n"));
    const Chunk& kf = *main.child(0xB000);
    const struct {
        const char* name;
        uint16_t parent;
    } want[] = {{"Root", 0xFFFF}, {"Arm", 0}, {"Leaf", 1}, {"Twig", 0}, {"Other", 0xFFFF}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(want[i].name);
        const Chunk& n = node(kf, i);
        EXPECT_EQ(n.child(0xB030)->reader().u16(), i);
        const Header h = header(n);
        EXPECT_EQ(h.parent, want[i].parent);
        const Chunk* instance = n.child(0xB011);
        EXPECT_EQ(instance ? modeltest::nameOf(*instance) : h.name, want[i].name);
    }
}
