// The graphics context every drawing module reads: the launcher's choices and the
// capabilities of the driver. The shell (app/) writes both once at start-up, before
// anything loads; textures/, timeline/ and render/ only read them. Making the
// window and the per-frame state (window size, spectrum) are app/'s job: those
// reach the lower floors as arguments.
#pragma once
#include <GL/gl.h>

#include <cstdint>

#include "platform/sound.h"

// The launcher's texture colour depth choice, applied when textures are uploaded.
enum class TextureDepth : int32_t { Default, Bits16, Bits32 };

struct LauncherSettingsRecord {
    int32_t width = 0, height = 0, bits = 0;  // display mode
    bool fullScreen = false;
    bool textureCompression = false;
    bool trilinear = false;
    TextureDepth textureDepth = TextureDepth::Default;
    SoundOutputChoice soundOutput = SoundOutputChoice::Default;
    bool windowed = false;                    // true when the display is a window
};

// The largest texture side the engine uses, whatever the driver offers.
constexpr int32_t MaxTextureSizeCap = 2048;

// The player's perspective projection, which the window's reshape sets; tools that
// show what the player would draw use the same values.
struct DisplayDefaults {
    float fieldOfView = 45.0f;      // degrees, vertical
    float aspectMultiplier = 1.0f;
    bool fixedAspect = true;        // aspect FixedProjectionAspect x multiplier, not the window's
    float farDistance = 50.0f;
};
constexpr double FixedProjectionAspect = 1.3333;
constexpr double ProjectionNear = 1.0;

using LockArraysFn = void (*)(GLint first, GLsizei count);
using UnlockArraysFn = void (*)();
using ActiveTextureFn = void (*)(GLenum texture);
using ClearTexImageFn = void (*)(GLuint texture, GLint level, GLenum format, GLenum type, const void* data);

struct GlCapsRecord {
    bool hardwareAccelerated = true;  // false for the generic software renderer
    GLenum minFilter = GL_NEAREST;
    GLenum magFilter = GL_NEAREST;
    bool compiledArrays = false;
    LockArraysFn lockArrays = nullptr;
    UnlockArraysFn unlockArrays = nullptr;
    bool multitexture = false;
    ActiveTextureFn clientActiveTexture = nullptr;
    ActiveTextureFn activeTexture = nullptr;
    bool combine = false;
    bool add = false;
    bool textureCompression = false;
    bool edgeClamp = false;
    bool dot3 = false;
    int32_t maxTextureSize = 0;       // the driver's value, at most MaxTextureSizeCap
    ClearTexImageFn clearTexImage = nullptr;  // fills a texture in the driver; null without it
};

// Written by the launcher or the command line; read by texture upload and drawing.
extern LauncherSettingsRecord LauncherSettings;
// Written once by detectCapabilities; read by texture upload and the renderer.
extern GlCapsRecord GlCaps;

// Inspects the current GL context (vendor, extensions, entry points, texture size)
// with the launcher's trilinear and compression choices; shows the warnings.
void detectCapabilities();

// Driver facts passed in, so tests can run detection against made-up drivers.
void detectCapabilitiesFrom(const char* vendor, int32_t driverMaxTextureSize);
