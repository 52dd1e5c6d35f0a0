// Shared helpers of the sprite and move-list tests: effects and tracks built in
// memory, a GL window with a known state, textures registered as materials.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/graphics.h"
#include "render/random.h"
#include "script_builders.h"
#include "test_support.h"
#include "textures/material.h"
#include "textures/movelist_defs.h"
#include "textures/sprite_defs.h"
#include "timeline/interpreter.h"

namespace sprtest {

inline Track track(int32_t start, int32_t length, std::vector<Effect> effects) {
    Track t;
    t.startFrame = start;
    t.length = length;
    t.enabled = true;
    t.effects = std::move(effects);
    return t;
}

// A texture with GL_NEAREST filtering from rows of R, G, B, A pixels, top row first.
inline int32_t makeTexture(int w, int h, const std::vector<uint32_t>& pixels) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return int32_t(t);
}

inline std::vector<uint32_t> readTexture(int32_t texture, int w, int h) {
    std::vector<uint32_t> px(size_t(w) * h);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

using RGB = std::array<uint8_t, 3>;

inline RGB pixel(int x, int y) {
    auto p = readBackBuffer(x, y, 1, 1);
    return {p[0], p[1], p[2]};
}

constexpr RGB Black{0, 0, 0}, Red{255, 0, 0}, Green{0, 255, 0}, Blue{0, 0, 255}, White{255, 255, 255};
constexpr uint32_t RedPx = 0xff0000ffu, GreenPx = 0xff00ff00u, BluePx = 0xffff0000u, WhitePx = 0xffffffffu;

// Runs the timeline on a 640 x 480 window, cleared to black, with the sprite and
// move-list tables and the material table emptied before and after each test.
class GlScene : public ::testing::Test {
protected:
    static constexpr int W = 640, H = 480;
    TimelineScript script;
    void SetUp() override {
        ensureGlWindow(W, H);
        LauncherSettings = LauncherSettingsRecord{};
        GlCaps = GlCapsRecord{};
        resetRandomGenerators();
        GlCaps.maxTextureSize = 2048;
        SpriteList.clear();
        MoveListTable.clear();
        MaterialList.clear();
        resetGl();
        script = TimelineScript{};
        script.endFrame = 100000;
    }
    void TearDown() override {
        SpriteList.clear();
        MoveListTable.clear();
        MaterialList.clear();
    }
    void resetGl() {
        glViewport(0, 0, W, H);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glFrontFace(GL_CCW);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // One track from frame 0 holding the effects; runs frame `frame` after `previous`.
    void run(std::vector<Effect> effects, int32_t frame = 10, int32_t previous = -1) {
        script.tracks = {track(0, 1000, std::move(effects))};
        runTimeline(script, FrameInputs{frame, previous < 0 ? frame : previous, W, H, nullptr}, true, 0, 63);
    }
    // A 2 x 2 texture: red top left, green top right, blue bottom left, white bottom right.
    int32_t quadrantTexture(const std::string& material) {
        int32_t t = makeTexture(2, 2, {RedPx, GreenPx, BluePx, WhitePx});
        MaterialList.push_back({material, false, t});
        return t;
    }
};

}  // namespace sprtest
