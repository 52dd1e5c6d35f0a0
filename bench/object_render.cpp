// The object renderer on llvmpipe at 640 x 480: a 5,000-face textured lit sphere
// covering about a quarter of the screen, and a 2,000-face sphere of the same size
// with each map combination, in the single-pass form (every extension) and the
// multi-pass form (without multitexture). Each iteration ends with glFinish.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/graphics.h"
#include "bench/bench_sphere.h"
#include "bench/bench_window.h"
#include "render/object_renderer.h"
#include "tests/support/gl_state_probe.h"

namespace {

constexpr int W = 640, H = 480;

void ensureWindow() { openBenchWindow("object render", W, H); }

// Chooses the path the way the player's --without-extension option does.
void selectPath(bool singlePass) {
    clearDisabledExtensions();
    if (!singlePass) disableExtension("GL_ARB_multitexture");
    detectCapabilities();
}

// The benchmark sphere with the view test on.
Object sphere(int rings, int segments) {
    Object o = benchSphere("SPHERE", rings, segments);
    o.derived.frustumTest = true;
    return o;
}

GLuint patternTexture(int size, uint8_t alpha) {
    std::vector<uint8_t> px;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            px.insert(px.end(), {uint8_t(x), uint8_t(y), uint8_t((x ^ y) & 0xFF), alpha});
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return t;
}

GLuint rampTexture() {
    const uint8_t px[16] = {40, 40, 60, 255, 90, 90, 120, 255, 170, 170, 200, 255, 250, 250, 255, 255};
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_1D, t);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return t;
}

// The player's fixed state and projection, one light, the camera 3.7 units away
// so that the unit sphere covers about a quarter of the window.
void sceneState() {
    benchSphereView(W, H);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat position[4] = {2, 3, 4, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, position);
    glClearColor(0, 0, 0, 1);
}

enum Style : unsigned { Textured = 1, Env = 2, EnvLinear = 4, Gloss = 8, Toon = 16, Silhouette = 32 };

void run(benchmark::State& state, int rings, int segments, unsigned style, bool singlePass) {
    ensureWindow();
    selectPath(singlePass);
    sceneState();
    static const GLuint texture = patternTexture(256, 255), env = patternTexture(128, 255),
                        gloss = patternTexture(256, 128), ramp = rampTexture();
    Object o = sphere(rings, segments);
    o.effects.textureMap.on = style & Textured;
    o.effects.textureMap.texture = texture;
    o.effects.envMap.on = style & Env;
    o.effects.envMap.texture = env;
    o.effects.envMap.linear = (style & EnvLinear) ? 1 : 0;
    o.effects.envMap.planeS = {0.5f, 0, 0, 0};
    o.effects.envMap.planeT = {0, 0.5f, 0, 0};
    o.effects.glossMap.on = style & Gloss;
    o.effects.glossMap.texture = gloss;
    o.effects.toon.on = style & Toon;
    o.effects.toon.ramp = ramp;
    o.effects.silhouette.width = (style & Silhouette) ? 2 : 0;
    Scene scene;
    scene.lights.resize(1);
    LightTable lights{};
    lights[0] = {2, 3, 4};
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const FrameView view = frameViewFromGl(scene, 0, 0);
    // Drawn from the state sceneState set, as the scene pass would record it.
    const DrawItem item = glprobe::itemFromGl(benchModelview(), 0, lights);
    glFinish();
    for (auto _ : state) {
        drawObject(o, view, item);
        glFinish();
    }
    state.counters["faces"] = double(o.asset.faceCount);
    clearDisabledExtensions();
}

void TexturedLit5000(benchmark::State& state) { run(state, 50, 50, Textured, true); }
BENCHMARK(TexturedLit5000)->Unit(benchmark::kMillisecond);

// 25 x 40 quads: 2,000 faces.
void Combination2000(benchmark::State& state) {
    run(state, 25, 40, unsigned(state.range(0)), state.range(1) != 0);
}
BENCHMARK(Combination2000)
    ->ArgNames({"style", "single"})
    ->ArgsProduct({{Textured, Textured | Env, Textured | Env | EnvLinear, Env, Gloss | Env, Toon, Toon | Env,
                    Textured | Silhouette},
                   {1, 0}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
