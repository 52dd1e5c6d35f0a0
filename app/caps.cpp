// Capability detection, fixed graphics state, reshape and idle.
#include "app/caps.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

#include "app/shell.h"
#include "platform/display.h"
#include "platform/messages.h"

// Reset to defaults at the start of every detectCapabilitiesFrom call, so earlier results never
// carry over.
GlCapsRecord GlCaps;

namespace {
constexpr float FixedAspect = 1.3333f;
constexpr int32_t MaxTextureSizeCap = 2048;

// True when the driver reports at least one of the two extension names.
bool eitherSupported(const char* a, const char* b) { return extensionSupported(a) || extensionSupported(b); }
}  // namespace

void detectCapabilitiesFrom(const char* vendor, int32_t driverMaxTextureSize) {
    // Starting from the defaults means hardwareAccelerated begins true and every entry point null,
    // so each field below depends only on this call's driver facts.
    GlCaps = GlCapsRecord{};
    // A null vendor skips this test, and the renderer then counts as hardware accelerated.
    if (vendor && !std::strcmp(vendor, "Microsoft Corporation")) {
        showMessage(
            "This mode is not 3d-hardware-accelerated by your video card.\rPlease choose another mode in the "
            "Settings Screen.",
            "Warning", MessageIcon::Warning);
        GlCaps.hardwareAccelerated = false;
    }
    if (GlCaps.hardwareAccelerated) {
        // Mipmapped minification is used only with hardware; the launcher's trilinear choice picks
        // LINEAR_MIPMAP_LINEAR over LINEAR_MIPMAP_NEAREST.
        GlCaps.minFilter = LauncherSettings.trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        GlCaps.magFilter = GL_LINEAR;
    } else {
        GlCaps.minFilter = GL_NEAREST;
        GlCaps.magFilter = GL_NEAREST;
    }

    GlCaps.lockArrays = reinterpret_cast<LockArraysFn>(getProcAddress("glLockArraysEXT"));
    GlCaps.unlockArrays = reinterpret_cast<UnlockArraysFn>(getProcAddress("glUnlockArraysEXT"));
    // Lock and unlock are only used as a pair, so compiled arrays count only when both entry
    // points resolve.
    GlCaps.compiledArrays = GlCaps.lockArrays && GlCaps.unlockArrays;
    GlCaps.clientActiveTexture = reinterpret_cast<ActiveTextureFn>(getProcAddress("glClientActiveTextureARB"));
    GlCaps.activeTexture = reinterpret_cast<ActiveTextureFn>(getProcAddress("glActiveTextureARB"));
    GlCaps.multitexture = GlCaps.clientActiveTexture && GlCaps.activeTexture;
    GlCaps.combine = eitherSupported("GL_EXT_texture_env_combine", "GL_ARB_texture_env_combine");
    GlCaps.add = eitherSupported("GL_EXT_texture_env_add", "GL_ARB_texture_env_add");
    GlCaps.textureCompression = extensionSupported("GL_ARB_texture_compression");
    GlCaps.edgeClamp = eitherSupported("GL_EXT_texture_edge_clamp", "GL_SGI_texture_edge_clamp");
    GlCaps.dot3 = eitherSupported("GL_EXT_texture_env_dot3", "GL_ARB_texture_env_dot3");

    // Only a warning: dot3 stays false and detection goes on.
    if (!GlCaps.dot3) {
        showMessage(
            "The OpenGL-Driver of your video card doesn't support DOT3-Bump.\rPlease download the newest driver "
            "versions for your card.\r \rCurrently you'll have some of the new effects UGLY emulated! :(",
            "Warning", MessageIcon::Warning);
    }
    // Compression stays on only when the launcher asks for it and the driver has it. When the
    // driver lacks it, the flag is already false and only the warning is added.
    if (LauncherSettings.textureCompression) {
        if (!GlCaps.textureCompression)
            showMessage(
                "Texture Compression is not supported by your video card.\rPlease disable it in the Settings "
                "Screen.",
                "Warning", MessageIcon::Warning);
    } else {
        GlCaps.textureCompression = false;
    }
    // A driver value of 4096 becomes 2048, while 1024 stays 1024.
    GlCaps.maxTextureSize = std::min(driverMaxTextureSize, MaxTextureSizeCap);
}

void detectCapabilities() {
    // Reads the current GL context, so this must run after the window or game mode has been
    // created.
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    detectCapabilitiesFrom(vendor, maxSize);
}

void setFixedState() {
    glutSetCursor(GLUT_CURSOR_NONE);
    if (GlCaps.hardwareAccelerated) glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    // The hint is given only when compression survived detection.
    if (GlCaps.textureCompression) glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_NICEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DITHER);
    glutReshapeFunc(reshapeCallback);
    glutIdleFunc(idleCallback);
    glutWindowStatusFunc(windowStatusCallback);
}

void reshapeCallback(int width, int height) {
    // The caller's matrix mode is saved here and restored at the end, so switching to the
    // projection matrix stays invisible to the rest of the code.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // A height of 0 would divide by zero in the aspect below.
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // In an 800x600 window with a multiplier of 1, the aspect is 1.3333 either way, but a 1280x720
    // window gives 1.7778 unless fixedAspect is set.
    double aspect = Projection.fixedAspect ? FixedAspect * Projection.aspectMultiplier
                                        : static_cast<double>(width) / height * Projection.aspectMultiplier;
    gluPerspective(Projection.fieldOfView, aspect, 1.0, Projection.farDistance);
    glMatrixMode(static_cast<GLenum>(mode));
}

namespace {
bool WindowUnseen = false;
void (*FrameDriver)() = nullptr;
}  // namespace

void setFrameDriver(void (*frame)()) { FrameDriver = frame; }

// Any other state clears the flag, so posted redisplays resume.
void windowStatusCallback(int state) { WindowUnseen = state == GLUT_HIDDEN || state == GLUT_FULLY_COVERED; }

void idleCallback() {
    // Without a frame driver, a redisplay is still posted even while the window is unseen.
    if (WindowUnseen && FrameDriver)
        FrameDriver();
    else
        glutPostRedisplay();
}
