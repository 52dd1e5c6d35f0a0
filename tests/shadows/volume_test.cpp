// The quads of one caster's volume: how many each kind of mesh gives, and which
// casters give none. The pictures they make are the pass tests' business.
#include "shadow_fixture.h"

namespace shadowtest {
namespace {

TEST_F(Shadows, VolumeQuadTable) {
    // A light far along -y: a box shows it one side, whose four edges are the silhouette.
    const Vec3 front{0, -50, 0};
    struct Case {
        const char* what;
        Object caster;
        int32_t lightIndex;
        int32_t quads;
    };
    auto box = boxCaster("BOX", {0, 0, 0}, 0.5f);
    auto dummy = box;
    dummy.asset.isDummy = true;
    auto hidden = box;
    hidden.lastFrame.visible = false;
    auto noEdges = box;
    noEdges.derived.edges.clear();
    noEdges.derived.edgeCount = 0;
    auto badEdge = box;
    badEdge.derived.edges.push_back({9999, 0});
    badEdge.derived.edges.push_back({0, 9999});
    badEdge.derived.edgeCount += 2;
    const Case cases[] = {
        {"closed box", box, -1, 4},
        {"closed box, its light alone", box, 0, 4},
        {"closed box, a light it has no shadow from", box, 1, 0},
        {"closed box, a light the scene lacks", box, 5, 0},
        {"open square: every edge", squareCaster(0, 0.5f, true), -1, 4},
        {"square facing away: every edge", squareCaster(0, 0.5f, false), -1, 4},
        {"dummy", dummy, -1, 0},
        {"hidden", hidden, -1, 0},
        {"no edge list", noEdges, -1, 0},
        {"entries naming faces the mesh lacks", badEdge, -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        scene.lights = {light("A", front), light("B", front)};
        scene.objects = {c.caster};
        Object& o = scene.objects[0];
        o.lastFrame.lightShadows = {true, false};
        LightTable lights{};
        lights.fill(front);
        updateFaceLightMasks(o, o.asset.vertices, lights, 2);
        EXPECT_EQ(drawShadowVolume(scene, 0, lights, c.lightIndex), c.quads);
    }
}

}  // namespace
}  // namespace shadowtest
