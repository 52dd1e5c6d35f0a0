// Bump and refraction maps on llvmpipe at 640 x 480: a 2,000-face sphere covering
// about a quarter of the screen with three lights, drawn with DOT3, with each emboss
// form (the capability sets of --without-extension), the light vectors alone, the
// animated 256 x 256 bump picture, and a refracting sphere with its screen copy.
// Each iteration ends with glFinish.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_sphere.h"
#include "bench/bench_window.h"
#include "core/graphics.h"
#include "render/bump_draw.h"
#include "render/bump_image.h"
#include "render/bump_vectors.h"
#include "render/refraction.h"
#include "render/object_renderer.h"
#include "scenes/setup.h"
#include "tests/support/gl_state_probe.h"

namespace {

constexpr int W = 640, H = 480;

// The bump forms by the extensions the player is told to leave out.
enum Path { Dot3, EmbossCombine, EmbossAdd, EmbossPasses };

void selectPath(int path) {
    clearDisabledExtensions();
    if (path != Dot3) {
        disableExtension("GL_EXT_texture_env_dot3");
        disableExtension("GL_ARB_texture_env_dot3");
    }
    if (path == EmbossAdd) {
        disableExtension("GL_EXT_texture_env_combine");
        disableExtension("GL_ARB_texture_env_combine");
    }
    if (path == EmbossPasses) disableExtension("GL_ARB_multitexture");
    detectCapabilities();
}

// The benchmark sphere.
Object sphere(int rings, int segments) {
    Object o = benchSphere("SPHERE", rings, segments);
    return o;
}

GLuint texture(int size, uint8_t (*value)(int x, int y, int channel)) {
    std::vector<uint8_t> px;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int c = 0; c < 4; ++c) px.push_back(value(x, y, c));
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return t;
}

struct Textures {
    GLuint normals, height, inverse, map, refraction;
};
const Textures& textures() {
    static const Textures t = {
        texture(256, [](int x, int y, int c) { return uint8_t(c == 2 ? 230 : c == 3 ? 255 : 128 + ((x ^ y) & 31)); }),
        texture(256, [](int x, int y, int c) { return uint8_t(c == 3 ? 255 : (x * 7 + y * 3) & 0xFF); }),
        texture(256, [](int x, int y, int c) { return uint8_t(c == 3 ? 255 : 255 - ((x * 7 + y * 3) & 0xFF)); }),
        texture(256, [](int x, int y, int c) { return uint8_t(c == 3 ? 255 : (x + y * c) & 0xFF); }),
        // Full screen at 640 x 480 uses a 1024 x 512 refraction texture.
        [] {
            GLuint r = 0;
            glGenTextures(1, &r);
            glBindTexture(GL_TEXTURE_2D, r);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            return r;
        }(),
    };
    return t;
}

// The player's fixed state; the camera 3.7 units from the unit sphere.
void sceneState() {
    benchSphereView(W, H);
    glEnable(GL_LIGHTING);
    const GLfloat positions[3][4] = {{2, 3, 4, 1}, {-3, 1, 2, 1}, {0, -4, 3, 1}};
    for (int i = 0; i < 3; ++i) {
        glEnable(GLenum(GL_LIGHT0 + i));
        glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, positions[i]);
    }
    glClearColor(0.2f, 0.3f, 0.4f, 1);
}

// A 2,000-face bumped sphere (25 x 40 quads) set up as scene loading does it.
struct Bumped {
    Scene scene;
    LightTable lights{};
};
Bumped bumpedSphere(bool refract) {
    const Textures& t = textures();
    Bumped b;
    Object o = sphere(25, 40);
    o.effects.bump.on = true;
    o.effects.bump.texture = refract || GlCaps.dot3 ? t.normals : t.height;
    o.effects.bump.texture2 = t.inverse;
    o.effects.textureMap.texture = t.map;
    o.effects.refract.on = refract;
    o.effects.refract.texture = t.refraction;
    o.effects.refract.offset = 0.03f;
    b.scene.objects.push_back(o);
    finishScene(b.scene, glTextureSize);
    b.scene.lights.resize(3);
    b.lights = {Vec3{2, 3, 4}, Vec3{-3, 1, 2}, Vec3{0, -4, 3}};
    return b;
}

void run(benchmark::State& state, int path, bool refract) {
    openBenchWindow("bump", W, H);
    selectPath(path);
    sceneState();
    Bumped b = bumpedSphere(refract);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const FrameView view = frameViewFromGl(b.scene, 0, 0);
    // Drawn from the state sceneState set, as the scene pass would record it.
    const DrawItem item = glprobe::itemFromGl(benchModelview(), 0, b.lights);
    glFinish();
    for (auto _ : state) {
        drawObject(b.scene.objects[0], view, item);
        glFinish();
    }
    state.counters["faces"] = double(b.scene.objects[0].asset.faceCount);
    clearDisabledExtensions();
}

void Dot3Bump2000(benchmark::State& state) { run(state, Dot3, false); }
BENCHMARK(Dot3Bump2000)->Unit(benchmark::kMillisecond);

void EmbossBump2000(benchmark::State& state) { run(state, int(state.range(0)), false); }
// 1: one pass with the combiner, 2: one pass with add, 3: blended passes.
BENCHMARK(EmbossBump2000)->ArgName("form")->DenseRange(EmbossCombine, EmbossPasses)->Unit(benchmark::kMillisecond);

void Dot3Refraction2000(benchmark::State& state) { run(state, Dot3, true); }
BENCHMARK(Dot3Refraction2000)->Unit(benchmark::kMillisecond);

// The refraction's own work alone: the screen copy and the projected coordinates.
void RefractionCopy2000(benchmark::State& state) {
    openBenchWindow("bump", W, H);
    selectPath(Dot3);
    sceneState();
    Bumped b = bumpedSphere(true);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const FrameView view = frameViewFromGl(b.scene, 0, 0);
    const Matrix4 modelview = benchModelview();
    for (auto _ : state) {
        computeRefraction(b.scene.objects[0], b.scene.objects[0].asset.vertices, modelview, view);
        glFinish();
    }
    clearDisabledExtensions();
}
BENCHMARK(RefractionCopy2000)->Unit(benchmark::kMillisecond);

// The per-vertex light vectors of the 2,000-face sphere with three lights.
void BumpVectors2000(benchmark::State& state) {
    openBenchWindow("bump", W, H);
    selectPath(int(state.range(0)));
    Bumped b = bumpedSphere(false);
    for (auto _ : state) {
        computeBumpVectors(b.scene.objects[0], b.scene.objects[0].asset.vertices, 0, 3, b.lights);
        benchmark::DoNotOptimize(b.scene.objects[0].lastFrame.bumpColours.data());
        benchmark::DoNotOptimize(b.scene.objects[0].derived.texCoords2.data());
    }
    clearDisabledExtensions();
}
BENCHMARK(BumpVectors2000)->ArgName("path")->Arg(Dot3)->Arg(EmbossCombine)->Unit(benchmark::kMillisecond);

// The animated 256 x 256 picture: scrolled, averaged and uploaded (with its
// inverse without DOT3).
void AnimatedBumpPicture256(benchmark::State& state) {
    openBenchWindow("bump", W, H);
    selectPath(int(state.range(0)));
    std::vector<uint8_t> picture;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) picture.insert(picture.end(), {uint8_t(x * 3 + y), uint8_t(y * 5), 128, 255});
    Object o;
    o.effects.bump.on = true;
    o.effects.bump.texture = textures().height;
    o.effects.bump.texture2 = textures().inverse;
    o.effects.bump.picture = picture;
    o.effects.bump.pictureWidth = o.effects.bump.pictureHeight = 256;
    int32_t frame = 0;
    for (auto _ : state) {
        computeBumpVectors(o, o.asset.vertices, frame++, 0, LightTable{});
        glFinish();
    }
    clearDisabledExtensions();
}
BENCHMARK(AnimatedBumpPicture256)->ArgName("path")->Arg(Dot3)->Arg(EmbossCombine)->Unit(benchmark::kMillisecond);

}  // namespace
