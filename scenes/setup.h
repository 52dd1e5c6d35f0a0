// Object set-up once a scene's sections are read: edge lists for shadow casters and
// soft bodies, the soft-body mesh, the fur history of furry soft bodies, the arrays
// of bump-mapped objects; and MORPH, which folds a scene's key shapes into one
// vertex-animated object. Problems with a model are reported on standard error and
// the effect is turned off for that object; the renderer relies on what is left.
#pragma once
#include <GL/gl.h>

#include <cstdint>

#include "render/fur_history.h"
#include "render/scene.h"

// Width and height of a texture; false when it cannot be told (texture 0, no GL).
using TextureSizeFn = bool (*)(GLuint texture, int32_t& width, int32_t& height);
// Asks the current GL context.
bool glTextureSize(GLuint texture, int32_t& width, int32_t& height);

// Prepares every object of the scene for drawing (see the file comment).
void finishScene(Scene& scene, TextureSizeFn textureSize);

// MORPH: the scene's objects become vertex frames of object 0 (positions moved by
// their pivots and scaled by `scale`), played at framesPerVertexFrame timeline
// frames each. Refused with a message, leaving the scene as it was, when a shape has
// another vertex count than object 0 or the frames would not fit MaxVertexFrames.
void morphScene(Scene& scene, const Vec3& scale, int32_t framesPerVertexFrame);

// VERTEXFX: appends n copies of the current positions and normals as vertex frames.
// False (nothing appended) when the object would hold more than MaxVertexFrames.
bool addVertexFrames(Object& object, int32_t n);
