// Capability detection and the shared graphics records.
#include "core/graphics.h"

#include <algorithm>
#include <cstring>

#include "platform/display.h"
#include "platform/messages.h"

// Filled by the launcher or the command line before detection runs, since detectCapabilitiesFrom
// reads its trilinear and textureCompression choices.
LauncherSettingsRecord LauncherSettings;
GlCapsRecord GlCaps;

namespace {

// True when the driver advertises either of the two names one feature goes by, such as its EXT and
// ARB forms.
bool eitherSupported(const char* a, const char* b) { return extensionSupported(a) || extensionSupported(b); }
}  // namespace

void detectCapabilitiesFrom(const char* vendor, int32_t driverMaxTextureSize) {
    // Reset first, so a repeated call (tests feeding made-up drivers) starts from hardware
    // acceleration on and every feature off, keeping nothing from an earlier detection.
    GlCaps = GlCapsRecord{};
    // A null vendor skips this check; only this exact vendor string marks the software renderer.
    if (vendor && !std::strcmp(vendor, "Microsoft Corporation")) {
        showMessage(
            "This mode is not 3d-hardware-accelerated by your video card.\rPlease choose another mode in the "
            "Settings Screen.",
            "Warning", MessageIcon::Warning);
        GlCaps.hardwareAccelerated = false;
    }
    if (GlCaps.hardwareAccelerated) {
        // Mipmapped minification only with hardware acceleration; the software path gets nearest
        // sampling both ways.
        GlCaps.minFilter = LauncherSettings.trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
        GlCaps.magFilter = GL_LINEAR;
    } else {
        GlCaps.minFilter = GL_NEAREST;
        GlCaps.magFilter = GL_NEAREST;
    }

    GlCaps.lockArrays = reinterpret_cast<LockArraysFn>(getProcAddress("glLockArraysEXT"));
    GlCaps.unlockArrays = reinterpret_cast<UnlockArraysFn>(getProcAddress("glUnlockArraysEXT"));
    // Compiled arrays count only when both entry points resolve; finding just one leaves the flag
    // false.
    GlCaps.compiledArrays = GlCaps.lockArrays && GlCaps.unlockArrays;
    GlCaps.clientActiveTexture = reinterpret_cast<ActiveTextureFn>(getProcAddress("glClientActiveTextureARB"));
    GlCaps.activeTexture = reinterpret_cast<ActiveTextureFn>(getProcAddress("glActiveTextureARB"));
    GlCaps.multitexture = GlCaps.clientActiveTexture && GlCaps.activeTexture;
    GlCaps.combine = eitherSupported("GL_EXT_texture_env_combine", "GL_ARB_texture_env_combine");
    GlCaps.add = eitherSupported("GL_EXT_texture_env_add", "GL_ARB_texture_env_add");
    GlCaps.textureCompression = extensionSupported("GL_ARB_texture_compression");
    GlCaps.clearTexImage = reinterpret_cast<ClearTexImageFn>(getProcAddress("glClearTexImage"));
    GlCaps.edgeClamp = eitherSupported("GL_EXT_texture_edge_clamp", "GL_SGI_texture_edge_clamp");
    // The DOT3 path needs the combiner on unit 0 and a second unit for the colour map;
    // decided here, before the scene set-up picks its tangent arrays by it.
    GlCaps.dot3 = eitherSupported("GL_EXT_texture_env_dot3", "GL_ARB_texture_env_dot3") && GlCaps.combine &&
                  GlCaps.multitexture;

    // Warns whenever dot3 ended false, including when the extension exists but the combiner or a
    // second texture unit is missing.
    if (!GlCaps.dot3) {
        showMessage(
            "The OpenGL-Driver of your video card doesn't support DOT3-Bump.\rPlease download the newest driver "
            "versions for your card.\r \rCurrently you'll have some of the new effects UGLY emulated! :(",
            "Warning", MessageIcon::Warning);
    }
    // Compression stays on only when the launcher asked for it and the driver has it; asking
    // without driver support warns and leaves it false.
    if (LauncherSettings.textureCompression) {
        if (!GlCaps.textureCompression)
            showMessage(
                "Texture Compression is not supported by your video card.\rPlease disable it in the Settings "
                "Screen.",
                "Warning", MessageIcon::Warning);
    } else {
        GlCaps.textureCompression = false;
    }
    // A driver reporting 8192 gives 2048; one reporting 1024 keeps 1024.
    GlCaps.maxTextureSize = std::min(driverMaxTextureSize, MaxTextureSizeCap);
}

void detectCapabilities() {
    const char* vendor = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    // Starts at 0, so a query that writes nothing ends as a maximum texture size of 0.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // Needs a current GL context; without one the vendor may be null and the size 0.
    detectCapabilitiesFrom(vendor, maxSize);
}
