// Capability detection against made-up drivers, the fixed state and reshape.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

#include "app/gl_setup.h"
#include "app/shell.h"
#include "core/graphics.h"
#include "platform/display.h"
#include "test_support.h"

namespace {
// Every extension name the detection tests look for; with all of them present, every capability
// flag comes out true.
const std::string AllExtensions =
    "GL_EXT_compiled_vertex_array GL_ARB_multitexture GL_EXT_texture_env_combine GL_ARB_texture_env_add "
    "GL_ARB_texture_compression GL_SGI_texture_edge_clamp GL_ARB_texture_env_dot3";

struct Detection {
    std::string warnings;
};

// Forces the extension list and captures stderr around detection, so the result is the warnings
// printed while the capability flags were being set. Turning the override off again means later
// detections in the same process read the real list.
Detection detect(const std::string& extensions, const char* vendor, int32_t maxSize) {
    setExtensionListOverride(true, extensions);
    testing::internal::CaptureStderr();
    detectCapabilitiesFrom(vendor, maxSize);
    Detection d{testing::internal::GetCapturedStderr()};
    setExtensionListOverride(false);
    return d;
}
}  // namespace

class Capabilities : public ::testing::Test {
protected:
    // Resets the launcher settings and the disabled-extension list, so one test's choices, such as
    // trilinear or compression, do not carry into the next.
    void SetUp() override {
        resetShellState();
        clearDisabledExtensions();
    }
    void TearDown() override { clearDisabledExtensions(); }
};

TEST_F(Capabilities, FullDriverGivesEveryFlagAndNoWarning) {
    LauncherSettings.textureCompression = true;
    auto d = detect(AllExtensions, "Mesa", 16384);
    EXPECT_EQ(d.warnings, "");
    EXPECT_TRUE(GlCaps.hardwareAccelerated);
    EXPECT_TRUE(GlCaps.compiledArrays);
    EXPECT_TRUE(GlCaps.multitexture);
    EXPECT_TRUE(GlCaps.combine);
    EXPECT_TRUE(GlCaps.add);
    EXPECT_TRUE(GlCaps.textureCompression);
    EXPECT_TRUE(GlCaps.edgeClamp);
    EXPECT_TRUE(GlCaps.dot3);
    // The driver reports 16384, but the stored maximum is capped at 2048.
    EXPECT_EQ(GlCaps.maxTextureSize, 2048);
    // With trilinear left unset by the reset, hardware gets LINEAR_MIPMAP_NEAREST for
    // minification.
    EXPECT_EQ(GlCaps.minFilter, static_cast<GLenum>(GL_LINEAR_MIPMAP_NEAREST));
    EXPECT_EQ(GlCaps.magFilter, static_cast<GLenum>(GL_LINEAR));
}

TEST_F(Capabilities, MaximumTextureSizeIsCappedAt2048) {
    detect(AllExtensions, "Mesa", 4096);
    EXPECT_EQ(GlCaps.maxTextureSize, 2048);
    detect(AllExtensions, "Mesa", 1024);
    EXPECT_EQ(GlCaps.maxTextureSize, 1024);
}

TEST_F(Capabilities, OnlyTheExactGenericVendorCountsAsSoftware) {
    // Choosing trilinear shows the difference below: software rendering still forces NEAREST for
    // both filters, while the hardware case gets LINEAR_MIPMAP_LINEAR.
    LauncherSettings.trilinear = true;
    auto d = detect(AllExtensions, "Microsoft Corporation", 1024);
    EXPECT_FALSE(GlCaps.hardwareAccelerated);
    EXPECT_EQ(GlCaps.minFilter, static_cast<GLenum>(GL_NEAREST));
    EXPECT_EQ(GlCaps.magFilter, static_cast<GLenum>(GL_NEAREST));
    EXPECT_NE(d.warnings.find("not 3d-hardware-accelerated"), std::string::npos);

    // The same vendor name with anything appended is treated as hardware and gives no warning.
    d = detect(AllExtensions, "Microsoft Corporation (more)", 1024);
    EXPECT_TRUE(GlCaps.hardwareAccelerated);
    EXPECT_EQ(GlCaps.minFilter, static_cast<GLenum>(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(d.warnings, "");
}

TEST_F(Capabilities, MissingExtensionsFallBackWithTheirWarnings) {
    LauncherSettings.textureCompression = true;
    // The ARB spelling of combine is accepted even though the full list carries the EXT one, so
    // combine stays on while everything else falls back.
    auto d = detect("GL_ARB_texture_env_combine", "Mesa", 512);
    EXPECT_FALSE(GlCaps.compiledArrays);
    // Without compiled vertex arrays, the lock entry point is left null.
    EXPECT_EQ(GlCaps.lockArrays, nullptr);
    EXPECT_FALSE(GlCaps.multitexture);
    EXPECT_TRUE(GlCaps.combine);
    EXPECT_FALSE(GlCaps.add);
    EXPECT_FALSE(GlCaps.edgeClamp);
    EXPECT_FALSE(GlCaps.dot3);
    EXPECT_FALSE(GlCaps.textureCompression);
    EXPECT_NE(d.warnings.find("doesn't support DOT3-Bump"), std::string::npos);
    EXPECT_NE(d.warnings.find("Texture Compression is not supported"), std::string::npos);
}

// Compression that was not asked for is simply off; the missing-support warning appears only when
// it was requested.
TEST_F(Capabilities, CompressionNotChosenIsOffEverywhereWithoutMessage) {
    LauncherSettings.textureCompression = false;
    auto d = detect(AllExtensions, "Mesa", 512);
    EXPECT_FALSE(GlCaps.textureCompression);
    EXPECT_EQ(d.warnings, "");
}

// A disabled name is treated as absent even though the driver's list contains it, and the other
// extensions are unaffected.
TEST_F(Capabilities, DisabledExtensionCountsAsMissing) {
    disableExtension("GL_ARB_texture_env_dot3");
    disableExtension("GL_EXT_compiled_vertex_array");
    detect(AllExtensions, "Mesa", 512);
    EXPECT_FALSE(GlCaps.dot3);
    EXPECT_FALSE(GlCaps.compiledArrays);
    EXPECT_TRUE(GlCaps.multitexture);
}

// The projection keeps a 4:3 aspect whatever the window's shape. A height of 0 becomes a viewport
// 1 pixel high, so the aspect never divides by zero.
TEST(Reshape, FixedAspectAndZeroHeight) {
    ensureGlWindow(320, 240);
    resetShellState();
    struct Case {
        int w, h;
        GLint vw, vh;
    } cases[] = {{640, 0, 640, 1}, {1280, 720, 1280, 720}};
    for (auto c : cases) {
        // The matrix mode is set here so the test can check that reshapeCallback leaves MODELVIEW
        // current after loading the projection.
        glMatrixMode(GL_MODELVIEW);
        reshapeCallback(c.w, c.h);
        GLint vp[4], mode;
        glGetIntegerv(GL_VIEWPORT, vp);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(vp[2], c.vw);
        EXPECT_EQ(vp[3], c.vh);
        EXPECT_EQ(mode, GL_MODELVIEW);
        GLfloat m[16];
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        // In a perspective matrix, m[5]/m[0] equals the aspect, so 4/3 is expected both for 640x0
        // and for 1280x720.
        EXPECT_NEAR(m[5] / m[0], 1.3333, 1e-4) << c.w << "x" << c.h;
        // Near 1 and far 50: m[10] = -(f + n) / (f - n).
        EXPECT_NEAR(m[10], -51.0 / 49.0, 1e-5);
    }
}

// The frame reads the window's size from what the toolkit last reported, not from the
// server each frame; a resize must still reach it.
TEST(Reshape, WindowSizeFollowsTheToolkitsReports) {
    ensureGlWindow(320, 240);
    // Once the toolkit's reshape reports arrive, they update both the stored window size and the
    // viewport.
    setFixedState();  // hands the reshape callback to the toolkit
    for (auto [w, h] : {std::pair{400, 300}, std::pair{256, 128}}) {
        glutReshapeWindow(w, h);
        GLint vp[4] = {0, 0, 0, 0};
        // Events are polled for up to 400 rounds of 5 ms, about two seconds, until the viewport
        // width matches the requested size.
        for (int i = 0; i < 400 && vp[2] != w; ++i) {
            glutMainLoopEvent();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            glGetIntegerv(GL_VIEWPORT, vp);
        }
        EXPECT_EQ(windowWidth(), w);
        EXPECT_EQ(windowHeight(), h);
        EXPECT_EQ(glutGet(GLUT_WINDOW_WIDTH), w);
        EXPECT_EQ(vp[2], w);  // the report set the viewport too
    }
    // Direct calls (tests, the offline start) set the projection only.
    reshapeCallback(999, 999);
    EXPECT_EQ(windowWidth(), 256);
    // The window is put back to its usual size for the tests that follow.
    ensureGlWindow(320, 240);
}
