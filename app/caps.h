// Graphics capabilities found once after the display exists, the graphics state
// that never changes afterwards, and the reshape and idle callbacks.
#pragma once
#include <GL/gl.h>

#include <cstdint>

using LockArraysFn = void (*)(GLint first, GLsizei count);
using UnlockArraysFn = void (*)();
using ActiveTextureFn = void (*)(GLenum texture);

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
    int32_t maxTextureSize = 0;       // the driver's value, at most 2048
};

// Written once by detectCapabilities; read by texture upload and the renderer.
extern GlCapsRecord GlCaps;

// Inspects the current GL context (vendor, extensions, entry points, texture size)
// with the launcher's trilinear and compression choices; shows the warnings.
void detectCapabilities();

// Driver facts passed in, so tests can run detection against made-up drivers.
void detectCapabilitiesFrom(const char* vendor, int32_t driverMaxTextureSize);

void setFixedState();
void reshapeCallback(int width, int height);
void idleCallback();
void windowStatusCallback(int state);

// The frame function the idle callback runs itself while the window is hidden
// or fully covered: the toolkit skips redisplays of windows nobody can see, but
// the production goes on with its music and must reach its end.
void setFrameDriver(void (*frame)());
