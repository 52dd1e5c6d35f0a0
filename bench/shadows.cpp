// The shadow pass on llvmpipe at 640 x 480: two spheres of about 2,000 faces, each
// covering about a sixth of the screen, in front of a wall, with two lights and one
// round per light (ADDSHADOW): face bits, volumes and darkening. Beside it, the two
// full-screen blended quads alone, the floor under that figure. glFinish ends each
// iteration.
#include <GL/gl.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/bench_window.h"
#include "render/edge_list.h"
#include "render/scene_pass.h"
#include "render/shadows.h"

namespace {

constexpr int W = 640, H = 480;

void prepareView() {
    openBenchWindow("shadows", W, H);
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(W) / H, 1.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// A sphere of 2 x segments x (rings - 1) faces with shared vertices, wound outwards.
Object sphere(const char* name, Vec3 centre, float radius, int segments, int rings) {
    Object o;
    o.asset.name = name;
    o.effects.castsShadow = true;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double th = M_PI * r / rings, ph = 2 * M_PI * s / segments;
            o.asset.vertices.push_back(centre + Vec3{float(radius * std::sin(th) * std::cos(ph)),
                                               float(radius * std::sin(th) * std::sin(ph)),
                                               float(radius * std::cos(th))});
        }
    const auto at = [&](int r, int s) { return r * segments + (s % segments); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            if (r > 0) o.asset.faces.insert(o.asset.faces.end(), {at(r, s), at(r + 1, s), at(r, s + 1)});
            if (r < rings - 1) o.asset.faces.insert(o.asset.faces.end(), {at(r, s + 1), at(r + 1, s), at(r + 1, s + 1)});
        }
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    for (int32_t f = 0; f < o.asset.faceCount; ++f) {
        const Vec3& a = o.asset.vertices[size_t(o.asset.faces[size_t(f) * 3])];
        o.asset.faceNormals.push_back(vec3Cross(o.asset.vertices[size_t(o.asset.faces[size_t(f) * 3 + 1])] - a,
                                          o.asset.vertices[size_t(o.asset.faces[size_t(f) * 3 + 2])] - a));
    }
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 0);
    o.asset.boundingCorners = boxCorners(centre - Vec3{radius, radius, radius}, centre + Vec3{radius, radius, radius});
    o.asset.hasBounds = true;
    buildEdgeList(o);
    o.lastFrame.lightShadows.fill(true);
    return o;
}

void drawMesh(const Object& o) {
    glBegin(GL_TRIANGLES);
    for (int32_t i : o.asset.faces) glVertex3fv(&o.asset.vertices[size_t(i)].x);
    glEnd();
}

// Two spheres before a wall, two lights in front of them, drawn once: the pass writes
// no depth, so the picture under it stays the same from one iteration to the next.
Scene casterScene() {
    prepareView();
    Scene scene;
    scene.shadow = true;
    scene.addShadow = true;
    scene.shadowStrength = 0.5f;
    Camera cam;
    cam.position = {0, -10, 0};
    scene.cameras.push_back(cam);
    gluLookAt(0, -10, 0, 0, 0, 0, 0, 0, 1);
    // Radius 3 at distance 10: about 125 pixels, a sixth of the screen each.
    scene.objects = {sphere("LEFT", {-4.5f, 0, 0}, 3.0f, 32, 32), sphere("RIGHT", {4.5f, 0, 0}, 3.0f, 32, 32)};
    for (Vec3 p : {Vec3{-3, -6, 4}, Vec3{3, -6, 4}}) {
        Light l;
        l.position = p;
        scene.lights.push_back(l);
    }
    glColor3f(1, 1, 1);
    glBegin(GL_QUADS);
    glVertex3f(-40, 10, -40);
    glVertex3f(40, 10, -40);
    glVertex3f(40, 10, 40);
    glVertex3f(-40, 10, 40);
    glEnd();
    for (const Object& o : scene.objects) drawMesh(o);
    glFinish();
    return scene;
}

void BM_ShadowPass2Casters2Lights(benchmark::State& state) {
    Scene scene = casterScene();
    state.counters["faces"] = double(scene.objects[0].asset.faceCount);
    // Nothing in the scene moves: one view serves every frame.
    FrameView view = frameViewFromGl(scene, 0, 0);
    int32_t frame = 0;
    for (auto _ : state) {
        view.frame = frame;
        shadowPass(scene, view);
        glFinish();
        ++frame;
    }
}
BENCHMARK(BM_ShadowPass2Casters2Lights)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rounds without the darkening: what the volumes alone cost.
void BM_ShadowVolumesOnly(benchmark::State& state) {
    Scene scene = casterScene();
    FrameView view = frameViewFromGl(scene, 0, 0);
    int32_t frame = 0;
    for (auto _ : state) {
        view.frame = frame;
        for (int32_t light = 0; light < 2; ++light) {
            countShadowVolumes(scene, view, light);
            glClear(GL_STENCIL_BUFFER_BIT);
        }
        glFinish();
        ++frame;
    }
}
BENCHMARK(BM_ShadowVolumesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the darkening alone costs: two blended quads over the whole screen.
void BM_TwoFullScreenBlendedQuads(benchmark::State& state) {
    prepareView();
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, 1, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor4f(0, 0, 0, 0.5f);
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            glBegin(GL_TRIANGLE_STRIP);
            glVertex2f(0, 1);
            glVertex2f(0, 0);
            glVertex2f(1, 1);
            glVertex2f(1, 0);
            glEnd();
        }
        glFinish();
    }
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}
BENCHMARK(BM_TwoFullScreenBlendedQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
