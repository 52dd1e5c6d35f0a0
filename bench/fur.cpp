// Fur at 640 x 480 on llvmpipe: twenty shells of a 1,000-face textured sphere
// covering about a quarter of the window (about five screens of blended fill), for
// a rigid object lagging along its track and for a soft body reading its snapshot
// ring. Each iteration ends with glFinish.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_sphere.h"
#include "bench/bench_window.h"
#include "render/edge_list.h"
#include "render/flex_mesh.h"
#include "render/fur_history.h"
#include "render/fur_shells.h"
#include "render/keytrack.h"
#include "render/object_renderer.h"
#include "tests/support/gl_state_probe.h"

namespace {

constexpr int W = 640, H = 480;

void ensureWindow() { openBenchWindow("fur", W, H); }

// The benchmark sphere.
Object sphere(int rings, int segments) {
    Object o = benchSphere("FURBALL", rings, segments);
    return o;
}

// A soft octahedron subdivided twice (128 control faces, 7 points per curve: about
// 2,000 drawn faces), wound outwards.
Object softBall() {
    Object o;
    o.asset.name = "SOFTBALL";
    std::vector<Vec3> p = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    std::vector<int32_t> f = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
    for (int level = 0; level < 2; ++level) {
        std::vector<int32_t> next;
        auto middle = [&](int32_t a, int32_t b) {
            Vec3 m = (p[size_t(a)] + p[size_t(b)]) * 0.5f;
            vec3Normalize(m);
            for (size_t i = 0; i < p.size(); ++i)
                if (vec3Equal(p[i], m)) return int32_t(i);
            p.push_back(m);
            return int32_t(p.size() - 1);
        };
        for (size_t k = 0; k < f.size(); k += 3) {
            const int32_t a = f[k], b = f[k + 1], c = f[k + 2];
            const int32_t ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
            next.insert(next.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
        }
        f = next;
    }
    for (size_t k = 0; k < f.size(); k += 3) {
        const Vec3 &a = p[size_t(f[k])], &b = p[size_t(f[k + 1])], &c = p[size_t(f[k + 2])];
        if (vec3Dot(vec3Cross(b - a, c - a), a + b + c) < 0) std::swap(f[k + 1], f[k + 2]);
    }
    o.asset.vertices = p;
    o.asset.vertexNormals = p;
    for (const Vec3& v : p) o.asset.texCoords.insert(o.asset.texCoords.end(), {v.x * 0.5f + 0.5f, v.y * 0.5f + 0.5f});
    o.asset.vertexCount = int32_t(p.size());
    o.asset.faces = f;
    o.asset.faceCount = int32_t(f.size() / 3);
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{});
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    o.effects.flex.on = true;
    if (buildEdgeList(o) != EdgeListStatus::Built ||
        prepareFlex(o, FlexSettings{60, 0.5f, 1.5f, 1, 0.1f, 0.1f, 0.8f, 7, {0, 0, 0}}) != FlexStatus::Ready) {
        std::fprintf(stderr, "the benchmark's ball is not a soft body\n");
        std::exit(1);
    }
    return o;
}

GLuint furTexture() {
    std::vector<uint8_t> px;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool hair = ((x * 7 + y * 13) % 5) == 0;
            px.insert(px.end(), {200, 160, 120, uint8_t(hair ? 255 : 60)});
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return t;
}

// The camera 3.7 units away: the unit sphere covers about a quarter of the window.
void sceneState() {
    benchSphereView(W, H);
    glClearColor(0, 0, 0, 1);
}

void run(benchmark::State& state, Object o) {
    ensureWindow();
    sceneState();
    static const GLuint fur = furTexture();
    o.effects.fur.on = true;
    o.effects.fur.texture = fur;
    o.effects.fur.layers = 20;
    o.effects.fur.length = 0.15f;
    o.effects.fur.tipAlpha = 0.1f;
    o.effects.fur.laxity = 30;
    o.effects.fur.displacement = {0, -0.1f, 0};
    if (o.effects.flex.on) rebuildFurHistory(o);
    Scene scene;
    scene.objects = {o};
    // No camera in the scene: the shells are drawn under the view sceneState set.
    FrameView view = frameViewFromGl(scene, 0, 0);
    view.view = benchModelview();
    int32_t frame = 0;
    // The record follows the state from one frame to the next.
    GlState gl = glprobe::probeGlState();
    std::vector<DrawItem> items;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        view.frame = frame++;
        items.clear();
        drawFurShells(scene, 0, view, LightTable{}, gl, items);
        glFinish();
    }
    state.counters["faces"] = double(scene.objects[0].asset.faceCount);
    state.counters["shells"] = double(scene.objects[0].lastFrame.furShellsDrawn);
}

void TwentyShellsRigid(benchmark::State& state) {
    Object o = sphere(20, 25);
    trackInit(o.asset.positionTrack, 2);
    trackAddKey(o.asset.positionTrack, 0, 0.5f, -0.3f, 0, 0);
    trackAddKey(o.asset.positionTrack, 100000, 0.5f, 0.3f, 0, 0);
    trackDeriveTangents(o.asset.positionTrack);
    run(state, o);
}
BENCHMARK(TwentyShellsRigid)->Unit(benchmark::kMillisecond)->UseRealTime();

void TwentyShellsSoftBody(benchmark::State& state) { run(state, softBall()); }
BENCHMARK(TwentyShellsSoftBody)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same sphere drawn twenty times blended with the fur texture, without the fur
// code: the fill the shells cannot avoid.
void TwentyPlainBlendedDraws(benchmark::State& state) {
    ensureWindow();
    sceneState();
    static const GLuint fur = furTexture();
    Object o = sphere(20, 25);
    o.effects.textureMap.texture = fur;
    Scene scene;
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const FrameView view = frameViewFromGl(scene, 0, 0);
    const Matrix4 base = benchModelview();
    DrawItem item = glprobe::itemFromGl(base);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int i = 1; i <= 20; ++i) {
            const float s = 1.0f + 0.15f * std::sqrt(float(i) / 20.0f);
            Matrix4 modelview = base;
            matrixScale(modelview, s, s, s);
            glPushMatrix();
            glLoadMatrixf(modelview.m);
            item.modelview = modelview;
            drawObject(o, view, item);
            glPopMatrix();
        }
        glFinish();
    }
    glDisable(GL_BLEND);
}
BENCHMARK(TwentyPlainBlendedDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

// The clear and glFinish alone: the floor under the figures above.
void ClearAndFinishOnly(benchmark::State& state) {
    ensureWindow();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
    }
}
BENCHMARK(ClearAndFinishOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
