// Inside the object renderer: the client arrays, the saved GL state and the passes
// (base, environment, gloss, toon, silhouette) that drawObject runs in order.
#pragma once
#include <GL/gl.h>

#include "render/object_renderer.h"
#include "render/scene.h"

// The mesh arrays are large enough to draw from.
bool objectDrawable(const Object& object);
// Vertex, normal and coordinate arrays on the active client unit, then locked.
void setObjectArrays(const Object& object, TexCoordChoice coords);
// Only the coordinate array of the active client unit (no lock change).
void setObjectCoordinates(const Object& object, TexCoordChoice coords);
void drawObjectElements(const Object& object);
void unlockObjectArrays();

// What the passes need to know about the GL state found at entry, and which
// single-pass forms the driver allows.
struct ObjectDrawState {
    GLint activeUnit, clientUnit;  // found at entry; the passes start on unit 0
    GLboolean lighting, texture2d, blend, fog;
    GLfloat fogColour[4];
    GLint blendSrc, blendDst;
    GLboolean depthMask;
    GLfloat colour[4];
    bool multitexture;  // both unit switches present
    bool combine, add;
    bool unit1Ready = false;  // the base left unit 1 prepared for the environment map
};

// Everything else the passes touch, saved at entry and put back at the end.
struct ObjectSideState {
    GLboolean texture1d, lineSmooth;
    GLboolean texGenS, texGenT;
    GLint unit0Env;
    GLboolean arrays[4];  // vertex, normal, colour, unit 0 coordinates
    GLboolean unit1Texture2d, unit1TexGenS, unit1TexGenT, unit1Coords;
    GLint unit1Env, unit1CombineRgb, unit1Source2, unit1Operand2;
    GLfloat lineWidth;
    GLint polygonMode[2];
    GLint cullFace;
    GLint lineSmoothHint;
};

// saveDrawState first: it makes unit 0 active.
ObjectDrawState saveDrawState();
ObjectSideState saveSideState(const ObjectDrawState& state);
void restoreDrawState(const ObjectDrawState& state, const ObjectSideState& side);

// Units 0 and 1, client and server.
void selectUnit(const ObjectDrawState& state, int unit);

void drawBase(Object& object, ObjectDrawState& state);
void drawEnvironment(Object& object, ObjectDrawState& state);
void drawGloss(Object& object, ObjectDrawState& state);
void drawToon(Object& object, ObjectDrawState& state);
void drawSilhouette(Object& object, const ObjectDrawState& state);
