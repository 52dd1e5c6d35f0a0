// What the benchmark's GL tests share: a small window with a plain GL state, and
// the two effects they draw with.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "core/graphics.h"
#include "script_builders.h"
#include "test_support.h"

namespace benchtest {
constexpr int W = 320, H = 240;

// A red full-screen polygon of alpha a, and a GL STATE switch.
inline Effect poly(float a) {
    return effect("GL", "FULLSCREENPOLY", {num("R", 1), num("G", 0), num("B", 0), num("A", a)});
}
inline Effect state(const char* name, float value) {
    return effect("GL", "STATE", {txt("NAME", name), num("VALUE", value)});
}

class GlPass : public ::testing::Test {
protected:
    void SetUp() override {
        ensureGlWindow(W, H);
        GlCaps = GlCapsRecord{};
        GlCaps.maxTextureSize = 2048;
        glViewport(0, 0, W, H);
        glDisable(GL_BLEND);
        glDisable(GL_STENCIL_TEST);
    }
};
}  // namespace benchtest
