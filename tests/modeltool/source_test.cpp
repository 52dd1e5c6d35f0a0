// The model source reader: every statement once with its defaults, and a table of
// faults with the line and message each one gets.
#include <gmock/gmock.h>

#include "model_test_util.h"

using ::testing::HasSubstr;
using namespace std::string_literals;

// The text mixes CRLF and LF line ends, tab and space indentation, whole-line comments and
// trailing comments, all of which the reader must accept.
TEST(ModelSourceRead, ReadsEveryStatementAndFillsDefaults) {
    const ModelSource m = modeltest::parse(
        "# comment line\r\n"
        "ambient 0.25 0.5 1   # trailing comment\r\n"
        "mesh Tri\n"
        "\tv 0 0 0 0.25 0.75\n"
        "  v 1 0 0\n"
        "  v 0 1 0\n"
        "  f 0 1 2\n"
        "  f 2 1 0 0x8007\n"
        "  origin 1 2 3\n"
        "  pivot 0.5 0 0\n"
        "  axes 0 1 0  -1 0 0  0 0 1\n"
        "  key position 10 1 2 3 tension 0.25 easefrom 1\n"
        "  key scale 20 2 2 2\n"
        "  parent D\n"
        "dummy D\n"
        "  key rotation 5 90 0 0 2\n"
        "camera Cam\n"
        "  key position 0 0 -10 0\n"
        "  key position 30 0 -5 0\n"
        "  target 0 0 0\n"
        "light L\n"
        "  position 1 1 1\n");
    EXPECT_EQ(m.ambient, (std::array<float, 3>{0.25f, 0.5f, 1.0f}));
    ASSERT_EQ(m.objects.size(), 2u);
    const SourceObject& t = m.objects[0];
    // Vertices without U V get 0 0. One vertex with texture coordinates is enough to set
    // hasTexCoords.
    EXPECT_EQ(t.texCoords, (std::vector<float>{0.25f, 0.75f, 0, 0, 0, 0}));
    EXPECT_TRUE(t.hasTexCoords);
    // A face without flags gets 7, so "f 0 1 2" stores 7 and "f 2 1 0 0x8007" stores 0x8007.
    EXPECT_EQ(t.faceFlags, (std::vector<uint16_t>{7, 0x8007}));
    EXPECT_EQ(t.origin.z, 3.0f);
    EXPECT_EQ(t.axes[1].x, -1.0f);
    EXPECT_EQ(t.parent, "D");
    ASSERT_EQ(t.positionKeys.keys.size(), 1u);
    const SourceKey& k = t.positionKeys.keys[0];
    // Only the tension and ease-from bits are set. Their values sit in the slots for their
    // settings, 0 and 4, not packed together.
    EXPECT_EQ(k.splineFlags, SplineTension | SplineEaseFrom);
    EXPECT_EQ(k.spline[0], 0.25f);
    EXPECT_EQ(k.spline[4], 1.0f);
    // Rotation axes are made unit length.
    EXPECT_EQ(m.objects[1].rotationKeys.keys[0].value[3], 1.0);
    EXPECT_TRUE(m.objects[1].isDummy);
    // A camera without a position line starts at its first position key; the lens defaults to 50 mm.
    ASSERT_EQ(m.cameras.size(), 1u);
    // Cam has no position line, so it takes y = -10 from "key position 0 0 -10 0".
    EXPECT_EQ(m.cameras[0].position.y, -10.0f);
    EXPECT_EQ(m.cameras[0].lens, 50.0f);
    EXPECT_EQ(m.lights[0].colour, (std::array<float, 3>{1, 1, 1}));
    // Without a frames line the range runs from 0 to the last key.
    EXPECT_EQ(m.firstFrame, 0);
    // The last frame is the highest key of any object or camera: mesh 10 and 20, dummy 5, camera
    // 30, so 30.
    EXPECT_EQ(m.lastFrame, 30);
    // The order of the text is kept across kinds.
    ASSERT_EQ(m.order.size(), 4u);
    // The entries are Tri, D, Cam and L in text order, so index 2 is the camera even though it is
    // the first of its kind.
    EXPECT_EQ(m.order[2].kind, SourceKind::Camera);
}

TEST(ModelSourceRead, FaultsNameTheirLine) {
    const std::string box = "mesh B\n  box\n";
    // 256 bytes is one past the 255 limit that the case expects.
    const std::string longName(256, 'n');
    const struct {
        std::string text;
        int line;
        const char* says;
    } cases[] = {
        {"mesh A\n  box\nwobble 3\n", 3, "unknown statement 'wobble'"},
        {"  v 0 0 0\n", 1, "none is open"},
        {"mesh A\nv 0 0 0\n", 2, "'v' belongs inside a mesh, dummy, camera or light block: indent it"},
        {"mesh A\n  box\n  frames 0 10\n", 3, "'frames' is a top-level statement"},
        {"mesh A\n  lens 35\n", 2, "'lens' is not a statement of a mesh"},
        {"mesh " + longName + "\n", 1, "256 bytes long; at most 255"},
        {"mesh a b\n", 1, "takes one name"},
        {"dummy $$$dummy\n", 1, "reserved"},
        {box + "light B\n", 3, "the name 'B' is already used on line 1"},
        {box + "ambient 1 1\n", 3, "'ambient' takes R G B"},
        {box + "ambient 1 1 x\n", 3, "'x' is not a number"},
        {box + "ambient 1 1 1e39\n", 3, "too large for the file"},
        {box + "ambient 1 1 1\nambient 0 0 0\n", 4, "'ambient' is already given on line 3"},
        {box + "frames 10 5\n", 3, "the last frame comes before the first"},
        {box + "frames -1 5\n", 3, "a frame must be from 0 to 2147483647"},
        {"mesh A\n  v 0 0 0\n  v 1 0 0\n  v 0 1 0\n  f 0 1 3\n", 5,
         "vertex index 3 is past the last vertex of mesh 'A' (it has 3)"},
        {"mesh A\n  box\n  f 0 1 65535\n", 3, "a vertex index must be from 0 to 65534"},
        {"mesh A\n  box\n  f 0 1 2 70000\n", 3, "face flags must be from 0 to 65535"},
        {"mesh A\n  v 0 0 0 1\n", 2, "'v' takes X Y Z or X Y Z U V"},
        {"mesh A\n  v 0 0 0\n", 1, "mesh 'A' has no faces"},
        {"mesh A\n  origin 0 0 0\n", 1, "mesh 'A' has no vertices"},
        {"mesh A\n  box\n  origin 1 1 1\n  origin 1 1 1\n", 4, "'origin' is already given on line 3"},
        {"mesh A\n  box\n  axes 1 0 0  0 1 0  0 0 -1\n", 3, "right-handed"},
        {"mesh A\n  box\n  axes 1 0 0  0.5 1 0  0 0 1\n", 3, "unit axes at right angles"},
        {"mesh A\n  sphere segments 2\n", 2, "'sphere' segments must be from 3 to 1024, not '2'"},
        {"mesh A\n  sphere rings 99999999999999999999999\n", 2, "'sphere' rings must be from 2 to 1024"},
        {"mesh A\n  grid segments 1 0\n", 2, "'grid' segments must be from 1 to 1024"},
        {"mesh A\n  grid segments 300 300\n", 2,
         "mesh 'A' would have 90601 vertices and 180000 faces; a mesh holds at most 65535"},
        {"mesh A\n  sphere height 2\n", 2,
         "'sphere' has no setting 'height'; it takes radius, segments, rings, scale, axis, at"},
        {"mesh A\n  torus scale 1 -1 1\n", 2, "'torus' scale must be above 0, not '-1'"},
        {"mesh A\n  box scale 1 1 1\n", 2, "'box' has no setting 'scale'"},
        {"mesh A\n  box radius 2\n", 2, "'box' has no setting 'radius'"},
        {"mesh A\n  box size 1 0 1\n", 2, "'box' size must be above 0, not '0'"},
        {"mesh A\n  cylinder caps maybe\n", 2, "'cylinder' caps must be yes or no"},
        {"mesh A\n  torus axis w\n", 2, "'torus' axis must be x, y or z (or -x, -y, -z), not 'w'"},
        {"mesh A\n  torus tube 1\n", 2, "the torus' tube must be thinner than its radius"},
        {"mesh A\n  sphere at 0 0\n", 2, "'sphere' needs more values"},
        {"mesh A\n  box\n  box at 0 0 0 at 1 1 1\n", 3, "'box' has 'at' twice"},
        {"mesh A\n  box\n  key fov 0 45\n", 3, "a mesh has no 'fov' keys; it takes position, rotation or scale"},
        {"light L\n  position 0 0 0\n  key rotation 0 0 0 0 1\n", 3,
         "a light has no 'rotation' keys; it takes position"},
        {"mesh A\n  box\n  key\n", 3, "'key' needs a kind"},
        {"mesh A\n  box\n  key position 0 1 2\n", 3, "'key position' takes FRAME X Y Z"},
        {"mesh A\n  box\n  key position -5 1 2 3\n", 3, "a frame must be from 0"},
        {"mesh A\n  box\n  key position 0 1 2 3 tension\n", 3, "'tension' needs a value"},
        {"mesh A\n  box\n  key position 0 1 2 3 stiffness 1\n", 3, "unknown key setting 'stiffness'"},
        {"mesh A\n  box\n  key position 0 1 2 3 bias 1 bias 2\n", 3, "'bias' is given twice"},
        {"mesh A\n  box\n  key scale 10 1 1 1\n  key scale 10 2 2 2\n", 4, "frame 10 follows frame 10 (line 3)"},
        {"mesh A\n  box\n  key rotation 0 45 0 0 0\n", 3, "a rotation axis must not be (0, 0, 0)"},
        {"mesh A\n  box\n  key rotation 0 0 0 0 1\n  key rotation 9 360 1 0 0\n", 4,
         "a whole turn from the key before (line 3)"},
        {"mesh A\n  box\n  parent Nobody\n", 3, "no mesh or dummy is named 'Nobody'"},
        {"mesh A\n  box\n  parent L\nlight L\n  position 0 0 0\n", 3, "'L' is a camera or a light"},
        {"mesh A\n  box\n  parent A\n", 3, "the parents of 'A' lead back to itself"},
        {"dummy A\n  parent B\ndummy B\n  parent C\ndummy C\n  parent A\n", 2, "lead back to itself"},
        {"camera C\n  target 0 0 0\n", 1, "camera 'C' needs a position"},
        {"camera C\n  position 0 0 0\n", 1, "camera 'C' needs a target"},
        {"camera C\n  position 1 2 3\n  target 1 2 3\n", 1, "camera 'C' looks at its own position"},
        {"camera C\n  position 1 2 3\n  target 0 0 0\n  lens 0\n", 4, "'lens' must be above 0"},
        {"light L\n  colour 1 1 1\n", 1, "light 'L' needs a position"},
        {"# nothing\n\n", 2, "names no mesh, dummy, camera or light"},
        {"mesh A\n  box\n  v 0 0 0\0\n"s, 3, "a NUL byte"},
    };
    // Each case parses into a fresh ModelSource. The error must carry both the "line N: " prefix
    // and the expected message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ModelSource m;
        std::string error;
        EXPECT_FALSE(parseModelSource(c.text, m, error));
        EXPECT_THAT(error, HasSubstr("line " + std::to_string(c.line) + ": "));
        EXPECT_THAT(error, HasSubstr(c.says));
    }
}

TEST(ModelSourceRead, LightsAndSizeHaveCeilings) {
    std::string lights;
    for (int i = 0; i < 9; ++i)
        lights += "light L" + std::to_string(i) + "\n  position 0 0 " + std::to_string(i) + "\n";
    ModelSource m;
    std::string error;
    EXPECT_FALSE(parseModelSource(lights, m, error));
    EXPECT_THAT(error, HasSubstr("line 17: a model holds at most 8 lights"));

    // Short lines must not be able to ask for gigabytes: the file stops at 64 MiB
    // (about 57 of these meshes).
    std::string big;
    // Eighty large spheres would pass the 64 MiB limit after about 57. The fault must arrive
    // partway through, leaving fewer than 80 objects read.
    for (int i = 0; i < 80; ++i) big += "mesh M" + std::to_string(i) + "\n  sphere segments 128 rings 256\n";
    ModelSource huge;
    EXPECT_FALSE(parseModelSource(big, huge, error));
    EXPECT_THAT(error, HasSubstr("the model file grows past 64 MiB"));
    EXPECT_LT(huge.objects.size(), 80u);
}
