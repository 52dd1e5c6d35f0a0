// Glows and flare streaks drawn after the rest of the scene. Occlusion comes from one
// depth pixel per light; all of them are read before anything is drawn, so only the
// first read waits for the rasteriser (the glows write no depth, the result is the same).
#include "render/flares.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <functional>

#include "core/carry_log.h"
#include "render/camera.h"
#include "render/flare_watch.h"
#include "render/stats.h"

namespace {

// Each streak turns about the view axis at its own rate and breathes at its own
// period, so the six never line up for long.
struct Streak {
    float angleRate;    // degrees = angleRate * frame * pi
    float scaleSwing;   // scale = 3 + scaleSwing * |sin(frame * pi / period)|
    float period;
    int colourChannel;  // the light channel added to the grey base: 0 red, 1 green, 2 blue
};

constexpr std::array<Streak, 6> Streaks = {{
    {0.5f, 2.5f, 200.0f, 0},
    {-0.4f, 2.5f, 150.0f, 2},
    {-0.2f, 2.1f, 250.0f, 1},
    {-0.3f, 2.5f, 225.0f, 0},
    {0.1f, 2.5f, 175.0f, 2},
    {0.25f, 2.1f, 275.0f, 1},
}};

// The scene's number among the scenes, for the carry log.
uint32_t flareStateId(const Scene& scene) {
    if (!SceneList.empty() && &scene >= SceneList.data() && &scene < SceneList.data() + SceneList.size())
        return uint32_t(&scene - SceneList.data());
    return 0x80000000u | uint32_t(std::hash<const void*>{}(&scene) & 0x7fffffffu);
}

void bindTexture(GLuint texture, GLenum env) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GLint(env));
}

}  // namespace

void drawBillboard(const Vec3& a, const Vec3& b) {
    const Vec3 c = (a + b) * -0.5f;
    glTranslatef(c.x, c.y, c.z);
    const Vec3 ab = a + b;
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(0, 1);
    glVertex3f(a.x, a.y, a.z);
    glTexCoord2f(1, 1);
    glVertex3f(ab.x, ab.y, ab.z);
    glTexCoord2f(1, 0);
    glVertex3f(b.x, b.y, b.z);
    glEnd();
    polygonsDrawn += 2;
}

float pulsedGlowSize(const Light& light, int32_t frame) {
    const double wave = std::sin((double(frame) + light.pulsePhase) * double(Pi32) * light.pulseFrequency);
    return float(0.3 * (1.0 + wave) * light.pulseAmplitude + light.glowSize);
}

GLint depthPixel(double win, GLint origin, GLint size) {
    if (size <= 0) return origin;
    // Clamp before converting: a far-off (or NaN) coordinate must not overflow the cast.
    const double r = std::round(win);
    const double c = r >= double(origin) ? std::min(r, double(origin) + size - 1) : double(origin);
    return GLint(c);
}

bool flareUnobstructed(bool projected, double winX, double winY, double winZ, const GLint viewport[4],
                       float storedDepth) {
    if (!projected) return false;
    const bool inside = winX >= viewport[0] && winX < double(viewport[0]) + viewport[2] && winY >= viewport[1] &&
                        winY < double(viewport[1]) + viewport[3] && winZ >= 0.0 && winZ <= 1.0;
    if (!inside) return true;
    return double(storedDepth) > winZ;
}

float nextFlareIntensity(float intensity, bool unobstructed, int32_t elapsed) {
    if (elapsed <= 0) return intensity;
    if (unobstructed) return std::min(1.0f, intensity + 0.04f * float(elapsed));
    return std::max(0.0f, intensity - 0.01f * float(elapsed));
}

void drawGlowsAndFlares(const Scene& scene, const FrameView& view, int32_t elapsed,
                        std::array<float, MaxSceneLights>& intensities) {
    if (scene.lights.empty() || !view.hasCamera) return;
    carryNoteFlareStep(flareStateId(scene), elapsed);
    const int32_t frame = view.frame;
    const CameraView& camera = view.camera;
    const BillboardAxes axes = billboardAxes(camera);
    const Vec3 dir = axes.dir, right = axes.right, up = axes.up;
    const GLint viewport[4] = {view.viewport.x, view.viewport.y, view.viewport.width, view.viewport.height};

    // Sizes and occlusion first: every depth read happens before the first glow.
    const size_t n = size_t(view.lightCount);
    std::array<float, MaxSceneLights> sizes{};
    std::array<bool, MaxSceneLights> unobstructed{};
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (size_t i = 0; i < n; ++i) {
        sizes[i] = pulsedGlowSize(scene.lights[i], frame);
        if (!(sizes[i] > 0.0f)) continue;
        double wx = 0, wy = 0, wz = 0;
        const bool projected =
            projectToWindow(view.lights[i].position, view.view, view.projection, view.viewport, wx, wy, wz);
        // Far plane until read: a failed read (no depth buffer) leaves nothing in front.
        GLfloat depth = 1.0f;
        const bool inside = projected && wx >= viewport[0] && wx < double(viewport[0]) + viewport[2] &&
                            wy >= viewport[1] && wy < double(viewport[1]) + viewport[3];
        if (inside)
            glReadPixels(depthPixel(wx, viewport[0], viewport[2]), depthPixel(wy, viewport[1], viewport[3]), 1, 1,
                         GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        unobstructed[i] = flareUnobstructed(projected, wx, wy, wz, viewport, depth);
    }
    glPopClientAttrib();

    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT |
                 GL_TRANSFORM_BIT);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_MODELVIEW);

    for (size_t i = 0; i < n; ++i) {
        const float size = sizes[i];
        if (!(size > 0.0f)) continue;  // the trough of a strong pulse: no glow, fading held
        const Light& light = scene.lights[i];
        const Vec3& position = view.lights[i].position;
        const auto& c = light.colour;
        glPushMatrix();
        glTranslatef(position.x, position.y, position.z);
        bindTexture(light.glowTexture, light.glowTextureEnv);

        // Scaled by the distance so the glow keeps its size on screen.
        glPushMatrix();
        const float s = 0.3f * vec3Length(camera.eye - position);
        glScalef(s, s, s);
        glColor4f(0.2f + c[0], 0.2f + c[1], 0.2f + c[2], 1.0f);
        drawBillboard(up * size, right * size);
        glPopMatrix();

        intensities[i] = nextFlareIntensity(intensities[i], unobstructed[i], elapsed);
        if (elapsed > 0) flareWatchStep(flareStateId(scene), i, unobstructed[i]);

        const float fi = intensities[i];
        const Vec3 a = up * (fi * size), b = right * (fi * size);
        bindTexture(light.streakTexture, light.streakTextureEnv);
        const double f = frame;
        for (const Streak& st : Streaks) {
            glPushMatrix();
            glRotatef(float(st.angleRate * f * double(Pi32)), dir.x, dir.y, dir.z);
            const float scale = float(3.0 + st.scaleSwing * std::fabs(std::sin(f * double(Pi32) / st.period)));
            glScalef(scale, scale, scale);
            std::array<float, 3> col{0.1f, 0.1f, 0.1f};
            col[size_t(st.colourChannel)] += c[size_t(st.colourChannel)];
            glColor4f(col[0], col[1], col[2], fi);
            drawBillboard(a, b);
            glPopMatrix();
        }
        glPopMatrix();
    }
    glPopAttrib();
}
