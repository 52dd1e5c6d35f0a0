// 3DS files written by other programs (the assimp-testmodels package) load whole,
// with the counts their authors put in them and nothing reported lost.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "chunk_builder.h"
#include "models/load3ds.h"

namespace {

// Root of the assimp-testmodels install; every test below skips when its 3DS folder is absent.
const std::filesystem::path Models = "/usr/share/assimp/models";

// Reads the whole file as bytes; a file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readModel(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts an object is expected to carry, checked against the loader's own count fields.
struct ObjectCounts {
    std::string name;
    int32_t vertices, faces, texCoords;
};

// Arrays sized by their counts, corners below the vertex count, unit normals.
void expectWhole(const Object& o) {
    // Each per-vertex array must match vertexCount: one position and one normal per vertex, and
    // two texture floats (u, v) per vertex.
    EXPECT_EQ(o.asset.vertices.size(), size_t(o.asset.vertexCount));
    EXPECT_EQ(o.asset.vertexNormals.size(), size_t(o.asset.vertexCount));
    EXPECT_EQ(o.asset.texCoords.size(), size_t(2 * o.asset.vertexCount));
    // Faces hold three corner indices each, plus one face normal per face.
    EXPECT_EQ(o.asset.faces.size(), size_t(3 * o.asset.faceCount));
    EXPECT_EQ(o.asset.faceNormals.size(), size_t(o.asset.faceCount));
    // Every corner must name an existing vertex, so an index equal to vertexCount fails.
    for (int32_t c : o.asset.faces) EXPECT_LT(c, o.asset.vertexCount);
    // Normals are compared by length only, with 1e-5 slack for float rounding.
    for (const Vec3& n : o.asset.vertexNormals) EXPECT_NEAR(vec3Length(n), 1.0f, 1e-5f);
    for (const Vec3& n : o.asset.faceNormals) EXPECT_NEAR(vec3Length(n), 1.0f, 1e-5f);
    // Both matrices must be fully finite, including the inverse, even when the file gives no local
    // axes.
    for (float v : o.asset.meshMatrix.m) EXPECT_TRUE(std::isfinite(v));
    for (float v : o.asset.meshMatrixInverse.m) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace

TEST(RealFiles, LoadWithTheCountsTheyHold) {
    if (!std::filesystem::is_directory(Models / "3DS")) GTEST_SKIP() << "assimp-testmodels is not installed (scripts/setup.sh)";
    // Shared expectations for objects that appear in several files; texCoords equal vertices
    // whenever a mesh has mapping.
    const ObjectCounts box{"Box01", 26, 12, 26};
    const ObjectCounts quader{"Quader01", 32, 12, 32};
    const struct {
        const char* file;
        std::vector<ObjectCounts> objects;
        size_t cameras;
        int32_t start, end;
    } cases[] = {
        {"3DS/CameraRollAnim.3ds", {box}, 1, 0, 300},
        {"3DS/CameraRollAnimWithChildObject.3ds", {box, {"Box02", 26, 12, 26}}, 1, 0, 300},
        {"3DS/RotatingCube.3DS", {box}, 0, 0, 300},
        {"3DS/TargetCameraAnim.3ds", {box}, 1, 0, 300},
        {"3DS/cube_with_diffuse_texture.3DS", {quader}, 0, 0, 100},
        {"3DS/cube_with_specular_texture.3DS", {quader}, 0, 0, 100},
        {"3DS/cubes_with_alpha.3DS",
         {{"Quader01", 26, 12, 26}, {"Quader02", 26, 12, 26}, {"Quader03", 26, 12, 26}, {"Quader04", 26, 12, 26},
          {"Quader05", 26, 12, 26}},
         0, 0, 2},
        {"3DS/fels.3ds", {{"Default", 386, 768, 0}}, 0, 0, 0},
        {"3DS/test1.3ds",
         {{"Box01", 32, 12, 32}, {"Box02", 32, 12, 32}, {"Box04", 32, 12, 32}, {"Box05", 32, 12, 32},
          {"Box06", 32, 12, 32}, {"Box07", 32, 12, 32}, {"Box08", 32, 12, 32}, {"Box09", 32, 12, 32},
          {"Box10", 32, 12, 32}},
         0, 0, 100},
        {"3DS/testFormatDetection", {{"NoName1", 762, 1368, 0}}, 0, 0, 100},
        {"invalid/empty.3ds", {}, 0, 0, 0},
    };
    // SCOPED_TRACE tags every failure inside the loop with the file being checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = readModel(Models / c.file);
        Scene s;
        // The loader fills the given scene in place and reports success, error text and warnings
        // in its result.
        const Load3dsResult r = load3dsBytes(bytes.data(), bytes.size(), s);
        ASSERT_TRUE(r.ok) << r.error;
        // An empty warning list is the test's sign that nothing in the file was skipped or lost.
        EXPECT_TRUE(r.warnings.empty()) << ::testing::PrintToString(r.warnings);
        // ASSERT rather than EXPECT, so the per-object loop never indexes past the loaded objects.
        ASSERT_EQ(s.objects.size(), c.objects.size());
        for (size_t i = 0; i < c.objects.size(); ++i) {
            const Object& o = s.objects[i];
            EXPECT_EQ(o.asset.name, c.objects[i].name);
            EXPECT_EQ(o.asset.vertexCount, c.objects[i].vertices);
            EXPECT_EQ(o.asset.faceCount, c.objects[i].faces);
            EXPECT_EQ(o.asset.texCoordCount, c.objects[i].texCoords);
            expectWhole(o);
        }
        EXPECT_EQ(s.cameras.size(), c.cameras);
        // None of these files holds a light, so any light found would be a misread chunk.
        EXPECT_TRUE(s.lights.empty());
        EXPECT_EQ(s.keyframeStart, c.start);
        EXPECT_EQ(s.keyframeEnd, c.end);
    }
}

TEST(RealFiles, AnimationTracks) {
    if (!std::filesystem::is_directory(Models / "3DS")) GTEST_SKIP() << "assimp-testmodels is not installed (scripts/setup.sh)";
    // Uses EXPECT so a failed load still returns the scene and the remaining files are still
    // checked.
    auto load = [](const char* file) {
        const std::vector<uint8_t> bytes = readModel(Models / "3DS" / file);
        Scene s;
        EXPECT_TRUE(load3dsBytes(bytes.data(), bytes.size(), s).ok);
        return s;
    };
    Scene cube = load("RotatingCube.3DS");
    const RotationTrack& r = cube.objects[0].asset.rotationTrack;
    // 182 keys is the track length stored in RotatingCube.3DS.
    ASSERT_EQ(r.count, 182);
    // Absolute orientations of unit axes stay unit quaternions over all the keys.
    for (int32_t i = 0; i < r.count; ++i) {
        const Quaternion& q = r.keys[size_t(i)].q;
        // Compares the squared norm, which stays within 1e-4 of one whenever the norm does.
        EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-4f) << "key " << i;
    }
    // Key frames must lie inside the 0 to 300 keyframe range the first test reads from this file.
    EXPECT_LE(r.keys.back().frame, 300);

    Scene roll = load("CameraRollAnim.3ds");
    EXPECT_EQ(roll.cameras[0].name, "Camera01");
    EXPECT_EQ(roll.cameras[0].rollTrack.count, 2);
    EXPECT_EQ(roll.cameras[0].fovTrack.count, 1);
    EXPECT_EQ(roll.cameras[0].targetTrack.count, 1);

    Scene target = load("TargetCameraAnim.3ds");
    EXPECT_EQ(target.cameras[0].positionTrack.count, 4);
    EXPECT_EQ(target.cameras[0].targetTrack.count, 3);

    Scene child = load("CameraRollAnimWithChildObject.3ds");
    // The second object is the child Box02, whose position track holds 119 keys.
    EXPECT_EQ(child.objects[1].asset.positionTrack.count, 119);
    EXPECT_EQ(child.objects[1].asset.rotationTrack.count, 2);
    EXPECT_EQ(child.cameras[0].targetTrack.count, 2);

    // No local axes and no keyframer: identity matrices, empty tracks.
    Scene fels = load("fels.3ds");
    // Element 0 is the top-left of an identity matrix and element 12 the x translation
    // (column-major, as m[col * 4 + row]), so both show no local axes were applied.
    EXPECT_EQ(fels.objects[0].asset.meshMatrix.m[0], 1.0f);
    EXPECT_EQ(fels.objects[0].asset.meshMatrix.m[12], 0.0f);
    EXPECT_EQ(fels.objects[0].asset.pivot.x, 0.0f);
    EXPECT_EQ(fels.objects[0].asset.positionTrack.count, 0);
}

TEST(RealFiles, LoadingByNameReadsFromTheWorkingFolder) {
    if (!std::filesystem::is_directory(Models / "3DS")) GTEST_SKIP() << "assimp-testmodels is not installed (scripts/setup.sh)";
    const std::filesystem::path local = "model3ds_by_name.3ds";
    // Copies into the working folder under a lowercase name, replacing any copy left by an earlier
    // run.
    std::filesystem::copy_file(Models / "3DS/test1.3ds", local, std::filesystem::copy_options::overwrite_existing);
    Scene s;
    // Names are found whatever their case.
    const Load3dsResult r = load3ds("MODEL3DS_BY_NAME.3DS", s);
    // Removes the copy before any expectation runs, so it is deleted whether or not the load
    // succeeded.
    std::filesystem::remove(local);
    EXPECT_TRUE(r.ok) << r.error;
    // test1.3ds holds nine boxes, as listed in the first test.
    EXPECT_EQ(s.objects.size(), 9u);
}
