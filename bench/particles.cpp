// Four systems of 500 particles at 640 x 480: one update and one draw per
// iteration, ending with glFinish so the quads are really rasterised.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/bench_window.h"
#include "render/particle_setup.h"
#include "render/random.h"
#include "render/particles.h"

namespace {

constexpr int W = 640, H = 480;

void ensureWindow() { openBenchWindow("particles", W, H); }

// A 32 x 32 white dot whose alpha falls with squared distance from (16, 16): 255 at the centre,
// 255 - 256 * 255 / 256 = 0 at distance 16, and clamped to 0 beyond, in the corners.
GLuint softDot() {
    std::vector<uint8_t> px(32 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16, dy = y - 16, d = 255 - (dx * dx + dy * dy) * 255 / 256;
            uint8_t* p = &px[size_t(y * 32 + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = uint8_t(d < 0 ? 0 : d);
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return t;
}

void AdvanceAndDrawFourSystems(benchmark::State& state) {
    ensureWindow();
    // This projection and camera match the Camera pushed into the scene below, at (0, -20, 2)
    // looking at (0, 0, 2) with z up.
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(W) / H, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, -20, 2, 0, 0, 2, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);

    // Resetting the generators makes each run emit the same particles.
    resetRandomGenerators();
    Scene scene;
    Camera cam;
    cam.position = {0, -20, 2};
    cam.target = {0, 0, 2};
    scene.cameras.push_back(cam);
    const GLuint texture = softDot();
    // The four systems stand 4 units apart along x, all in view.
    const float xs[4] = {-6, -2, 2, 6};
    for (int i = 0; i < 4; ++i) {
        ParticleSystem s;
        setupParticleSystem(s, {xs[i], 0, 0}, {-1, 0.5f, 0.2f}, {0, 0, 0.15f}, {0, 0, -0.003f}, 500, 60, 30, 0.6f,
                            1.0f, 0.05f);
        computeParticleBounds(s);
        s.texture = texture;
        // Odd systems blend with one minus source alpha, so both blend setups are drawn.
        if (i % 2) s.blendDst = GL_ONE_MINUS_SRC_ALPHA;
        scene.particleSystems.push_back(std::move(s));
    }
    // Captured once from the GL state set above; the camera does not move.
    const FrameView view = frameViewFromGl(scene, 0, 0);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (ParticleSystem& s : scene.particleSystems) advanceParticles(s, 1);
        drawParticleSystems(scene, view);
        glFinish();
    }
    // Four systems of 500 particles are advanced and drawn per iteration.
    state.SetItemsProcessed(state.iterations() * 4 * 500);
    glDeleteTextures(1, &texture);
}
// Real time is measured so the wait in glFinish for the rasteriser counts.
BENCHMARK(AdvanceAndDrawFourSystems)->Unit(benchmark::kMillisecond)->UseRealTime();

// The clear and glFinish of each iteration above without particles: the floor the
// software rasteriser puts under the figure.
void ClearAndFinishOnly(benchmark::State& state) {
    ensureWindow();
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
    }
}
BENCHMARK(ClearAndFinishOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
