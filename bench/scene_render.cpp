// One frame of a lit, fogged scene through the scene pass at 640 x 480: ten spheres
// of 2,000 faces each, three lights, one camera; glFinish inside the timing so the
// figure is the whole frame's drawing, not just its submission.
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_window.h"
#include "core/graphics.h"
#include "render/scene_pass.h"
#include "render/stats.h"

namespace {
constexpr int Width = 640, Height = 480;
// Each ring row holds Segments + 1 = 41 vertices: the last column sits where the first does, so
// the u texture coordinate can run the full way from 0 to 1.
constexpr int Rings = 25, Segments = 40;  // 2 x 25 x 40 = 2,000 faces

void openWindow() {
    if (openBenchWindow("glTOLV scene bench", Width, Height)) detectCapabilities();
}

Object sphere(const char* name, Vec3 at) {
    Object o;
    o.asset.name = name;
    for (int r = 0; r <= Rings; ++r)
        for (int s = 0; s <= Segments; ++s) {
            // th runs from 0 at one pole to Pi at the other and ph once round the axis; at r = 0
            // every s gives the same point (0, 0, 1), so the first and last rows collapse onto the
            // poles.
            const float th = Pi32 * float(r) / Rings, ph = 2 * Pi32 * float(s) / Segments;
            const Vec3 n{std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)};
            o.asset.vertices.push_back(n);
            o.asset.vertexNormals.push_back(n);
            o.asset.texCoords.push_back(float(s) / Segments);
            o.asset.texCoords.push_back(float(r) / Rings);
        }
    for (int r = 0; r < Rings; ++r)
        for (int s = 0; s < Segments; ++s) {
            // a is vertex (r, s) and b the one beside it in the next ring, a row stride of 41
            // further on; for r = 1, s = 0 that gives a = 41 and b = 82.
            const int a = r * (Segments + 1) + s, b = a + Segments + 1;
            // Each grid cell becomes the two triangles (a, b, a+1) and (a+1, b, b+1), which share
            // the edge from b to a+1.
            for (int v : {a, b, a + 1, a + 1, b, b + 1}) o.asset.faces.push_back(v);
        }
    o.asset.vertexCount = int32_t(o.asset.vertices.size());
    o.asset.faceCount = int32_t(o.asset.faces.size() / 3);
    o.asset.faceNormals.assign(size_t(o.asset.faceCount), Vec3{0, 0, 1});
    o.asset.faceFlags.assign(size_t(o.asset.faceCount), 7);
    o.asset.texCoordCount = o.asset.vertexCount;
    o.asset.boundingCorners = boxCorners({-1, -1, -1}, {1, 1, 1});
    o.asset.hasBounds = true;
    o.derived.frustumTest = true;
    trackInit(o.asset.positionTrack, 1);
    trackAddKey(o.asset.positionTrack, 0, 0.5f, at.x, at.y, at.z);
    return o;
}

Scene benchScene() {
    Scene scene;
    const char* names[] = {"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9"};
    // Ten centres on a 5 x 2 grid: i % 5 gives x of -5, -2.5, 0, 2.5 or 5, and i / 5 gives z of
    // -1.25 or 1.25, so sphere 7 sits at (0, 0, 1.25); unit spheres 2.5 apart leave gaps of 0.5.
    for (int i = 0; i < 10; ++i) scene.objects.push_back(sphere(names[i], {float(i % 5) * 2.5f - 5.0f, 0, float(i / 5) * 2.5f - 1.25f}));
    Camera cam;
    cam.position = {0, -12, 2};
    cam.target = {0, 0, 0};
    scene.cameras = {cam};
    scene.lights.resize(3);
    for (int i = 0; i < 3; ++i) {
        scene.lights[size_t(i)].position = {float(i) * 6.0f - 6.0f, -6, 4};
        scene.lights[size_t(i)].colour = {0.6f, 0.5f, 0.4f};
    }
    scene.ambient = {0.2f, 0.2f, 0.2f};
    scene.fogOn = true;
    scene.fogColour = {0.3f, 0.3f, 0.4f};
    scene.fogStart = 5;
    scene.fogEnd = 30;
    return scene;
}

void SceneFrame640x480(benchmark::State& state) {
    openWindow();
    glViewport(0, 0, Width, Height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(Width) / Height, 0.1, 50.0);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    Scene scene = benchScene();
    int32_t frame = 1;
    // objectsDrawn and polygonsDrawn only ever grow, so taking them before the loop lets the
    // per-frame figures below leave out anything drawn earlier in the process.
    const uint32_t objectsBefore = objectsDrawn, facesBefore = polygonsDrawn;
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // frame starts at 1, so the first call passes frames 1 and 0, and each later call the next
        // pair.
        renderScene(scene, frame, frame - 1);
        glFinish();
        ++frame;
    }
    // What really reached the renderer's draw calls, per frame (all ten when none is culled).
    const double frames = double(state.iterations());
    state.counters["objects"] = double(objectsDrawn - objectsBefore) / frames;
    state.counters["faces"] = double(polygonsDrawn - facesBefore) / frames;
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(SceneFrame640x480)->Unit(benchmark::kMillisecond);
}  // namespace
