// Inside the object renderer: the client arrays, the saved GL state and the passes
// (base, environment, gloss, toon, silhouette) that drawObject runs in order.
#pragma once
#include <GL/gl.h>

#include <array>

#include "render/gl_state.h"
#include "render/object_renderer.h"
#include "render/scene.h"

// The mesh arrays are large enough to draw from.
bool objectDrawable(const Object& object);
// Vertex (from `positions`), normal and coordinate arrays on the active client unit,
// then locked.
void setObjectArrays(const Object& object, const std::vector<Vec3>& positions, TexCoordChoice coords);
// Only the coordinate array of the active client unit (no lock change).
void setObjectCoordinates(const Object& object, TexCoordChoice coords);
void drawObjectElements(const Object& object);
void unlockObjectArrays();

// What the passes need to know about the GL state the object starts from (the
// renderer's record, nothing asked of OpenGL), and which single-pass forms the
// driver allows. Unit 0 is active at entry.
struct ObjectDrawState {
    GlState known;                  // what OpenGL has when the object starts
    std::array<float, 4> current;  // the colour the passes start with (white unless a fur shell's)
    GLuint baseTexture;  // the texture map and its mode: the object's, or a fur shell's
    GLenum baseTextureEnv;
    const std::vector<Vec3>* positions = nullptr;  // the vertices drawn: the object's, or a fur shell's snapshot
    bool multitexture;  // both unit switches present
    bool combine, add;
    bool unit1Ready = false;  // the base left unit 1 prepared for the environment map
};

// The draw state of an object that starts from `known`.
ObjectDrawState objectDrawState(const GlState& known);
// Puts back what the passes changed: the state `state` started from, and the
// player's fixed state for the rest (texture units, texture generation, the 1D
// texture, lines and polygons).
void restoreDrawState(const ObjectDrawState& state);

// Units 0 and 1, client and server.
void selectUnit(const ObjectDrawState& state, int unit);

void drawBase(Object& object, ObjectDrawState& state);
void drawEnvironment(Object& object, ObjectDrawState& state);
void drawGloss(Object& object, ObjectDrawState& state);
void drawToon(Object& object, ObjectDrawState& state);
void drawSilhouette(Object& object, const ObjectDrawState& state);
