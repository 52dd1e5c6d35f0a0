// Real model files through the pass: a 3DS file without keyframer data, and a model
// written by gltolv-tool with local axes, an origin and a pivot.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "models/load3ds.h"
#include "pass_fixture.h"
#include "render/object_transform.h"

namespace passtest {
namespace {

bool loadFile(const std::filesystem::path& path, Scene& scene) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    return !bytes.empty() && load3dsBytes(bytes.data(), bytes.size(), scene).ok;
}

// fels.3ds has neither local axes nor keyframer data. Drawn after an object that
// moves, it must still be drawn where its vertices are, lit from where the light is.
TEST_F(ScenePass, FileWithoutKeyframerIsDrawnInPlace) {
    const std::filesystem::path fels = "/usr/share/assimp/models/3DS/fels.3ds";
    if (!std::filesystem::exists(fels)) GTEST_SKIP() << "assimp-testmodels is not installed";
    Scene file;
    ASSERT_TRUE(loadFile(fels, file));
    ASSERT_FALSE(file.objects.empty());
    ASSERT_EQ(file.objects[0].asset.positionTrack.count, 0);

    Scene scene;
    Object mover = box("MOVER");
    keys(mover.asset.positionTrack, {{0, {3, 0, 0}}});
    mover.effects.castsShadow = true;
    rotationKey(mover.asset.rotationTrack, {0.7071068f, 0, 0, 0.7071068f});
    keys(mover.asset.scaleTrack, {{0, {2, 2, 2}}});
    scene.objects = {mover, file.objects[0]};
    scene.objects[1].effects.castsShadow = true;
    scene.lights.resize(1);
    scene.lights[0].position = {10, 20, 30};
    renderAndRecord(scene, 0, 0);
    ASSERT_EQ(drawCalls().size(), 2u);
    expectMatrixNear(drawCalls()[1].modelview, Matrix4{});
    expectVecNear(drawCalls()[1].lights[0], {10, 20, 30});
}

// The tool writes rest keys for a mesh without keys; with the mesh matrix and pivot
// they must carry every vertex back to where the source put it.
TEST_F(ScenePass, LocalAxesAndRestKeysKeepVerticesInPlace) {
    const auto dir = makeTempDir("scenepass");
    const auto src = dir / "axes.model", out = dir / "axes.3ds";
    std::ofstream(src) << "mesh Turned\n"
                          "  origin 2 3 4\n"
                          "  axes 0 1 0  -1 0 0  0 0 1\n"
                          "  pivot 0.5 0.25 0\n"
                          "  v 1 2 3\n  v 4 -1 2\n  v 0 0 7\n  f 0 1 2\n";
    std::string log;
    ASSERT_EQ(runCommand(std::string(GLTOLV_TOOL) + " model " + src.string() + " " + out.string(), &log), 0) << log;
    Scene scene;
    ASSERT_TRUE(loadFile(out, scene));
    ASSERT_EQ(scene.objects.size(), 1u);
    ASSERT_GT(scene.objects[0].asset.positionTrack.count, 0);
    Matrix4 m;
    multiplyObjectTransform(m, scene, FrameView{}, 0, 0, true);
    for (const Vec3& v : scene.objects[0].asset.vertices) expectVecNear(apply(m, v), v, 1e-3f);
}

}  // namespace
}  // namespace passtest
