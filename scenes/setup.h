// Object set-up once a scene's sections are read: edge lists for shadow casters and
// soft bodies, the soft-body mesh, the fur history of furry soft bodies, the arrays
// of bump-mapped objects; and MORPH, which folds a scene's key shapes into one
// vertex-animated object. Problems with a model are reported on standard error and
// the effect is turned off for that object; the renderer relies on what is left.
#pragma once
#include <GL/gl.h>

#include <cstdint>
#include <string>

#include "render/fur_history.h"
#include "render/scene.h"

// Width and height of a texture; false when it cannot be told (texture 0, no GL).
using TextureSizeFn = bool (*)(GLuint texture, int32_t& width, int32_t& height);
// Asks the current GL context.
bool glTextureSize(GLuint texture, int32_t& width, int32_t& height);

// Prepares every object of the scene for drawing (see the file comment). Messages
// start with `place`, the place of the line that made the scene ("FILE:LINE: KEY").
// A soft body's rounded mesh can take its COPY grid past the scene's limit
// (render/frame_budget.h): the grid is then held to it.
void finishScene(Scene& scene, TextureSizeFn textureSize, const std::string& place = "");

// The rule for an animated bump picture, one for the loader and `gltolv-tool check`:
// the picture goes into the bump texture every frame, so its sides must be powers of
// two and fit that texture. textureWidth and textureHeight are the texture's size: 0
// when there is none, -1 when it is not known (only the sides are then judged). Empty
// when the picture may be animated; otherwise a sentence ("bump picture of 2048 x
// 2048 is larger than the bump texture (256 x 256); it is not animated").
std::string bumpPictureProblem(int32_t width, int32_t height, int32_t textureWidth, int32_t textureHeight);
// The same for `texture`, its size asked of `textureSize` (none without it).
std::string bumpPictureProblem(int32_t width, int32_t height, GLuint texture, TextureSizeFn textureSize);

// MORPH: the scene's objects become vertex frames of object 0 (positions moved by
// their pivots and scaled by `scale`), played at framesPerVertexFrame timeline
// frames each. Refused with a message, leaving the scene as it was, when a shape has
// another vertex count than object 0 or the frames would not fit MaxVertexFrames.
void morphScene(Scene& scene, const Vec3& scale, int32_t framesPerVertexFrame, const std::string& place = "");

// VERTEXFX: appends n copies of the current positions and normals as vertex frames.
// False (nothing appended) when the object would hold more than MaxVertexFrames.
bool addVertexFrames(Object& object, int32_t n);
