// Glows and flares of 8 lights on llvmpipe at 640 x 480: textured glows of about 64
// pixels across, their six streaks and one depth read per light, over a depth buffer
// with a nearer quad hiding some of them. Each iteration ends with glFinish.
#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/bench_window.h"
#include "render/flares.h"

namespace {

constexpr int W = 640, H = 480;

void ensureWindow() { openBenchWindow("flares", W, H); }

// A round soft spot, as glow and streak textures usually are.
GLuint spotTexture() {
    constexpr int N = 64;
    std::vector<unsigned char> px(N * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const double dx = (x + 0.5) / N - 0.5, dy = (y + 0.5) / N - 0.5;
            px[size_t(y * N + x)] = (unsigned char)(255.0 * std::fmax(0.0, 1.0 - 2.0 * std::sqrt(dx * dx + dy * dy)));
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, N, N, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return t;
}

void BM_GlowsAndFlares8(benchmark::State& state) {
    ensureWindow();
    glViewport(0, 0, W, H);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, double(W) / H, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, -20, 0, 0, 0, 0, 0, 0, 1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);

    const GLuint tex = spotTexture();
    Scene scene;
    Camera cam;
    cam.position = {0, -20, 0};
    scene.cameras.push_back(cam);
    // Glow width on screen: 0.3 x size / tan(30 deg) x H / 2 pixels = 64 at size 0.51.
    for (int i = 0; i < 8; ++i) {
        Light l;
        l.position = {float(i % 4) * 6.0f - 9.0f, float(i % 3) * 2.0f, i < 4 ? 4.0f : -4.0f};
        l.colour = {0.6f, 0.4f, 0.3f};
        l.glowSize = 0.51f;
        l.pulseAmplitude = 0.05f;
        l.pulseFrequency = 0.01f;
        l.glowTexture = l.streakTexture = tex;
        scene.lights.push_back(l);
    }
    // The lights do not move: one view serves every frame, with its frame number.
    FrameView view = frameViewFromGl(scene, 0, 0);
    int32_t frame = 0;
    for (auto _ : state) {
        // The scene under the flares is not what is measured.
        state.PauseTiming();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A near quad over the left half: half of the lights are hidden.
        glBegin(GL_QUADS);
        glColor3f(0.2f, 0.2f, 0.2f);
        glVertex3f(-20, -10, -20);
        glVertex3f(0, -10, -20);
        glVertex3f(0, -10, 20);
        glVertex3f(-20, -10, 20);
        glEnd();
        glFinish();
        state.ResumeTiming();
        view.frame = frame;
        drawGlowsAndFlares(scene, view, 1, scene.lastFrame.flareIntensity);
        glFinish();
        ++frame;
    }
    glDeleteTextures(1, &tex);
}
BENCHMARK(BM_GlowsAndFlares8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
