// Draws one object of a scene: visibility, per-frame derived data, and the texture,
// environment, gloss, toon and silhouette passes in a single-pass form (multitexture
// and combine) or a multi-pass one. It restores every piece of GL state it touches
// and counts what it draws.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "render/frame_view.h"
#include "render/draw_items.h"
#include "render/scene.h"

// The object as one draw item says: under its modelview matrix (which the back end
// has loaded into OpenGL), animated at its frame, with its light table, from the GL
// state it records (which OpenGL has), and put back to it. A fur shell keeps the
// object's visibility decision of this frame and draws its own texture.
void drawObject(Object& object, const FrameView& view, const DrawItem& item);

// Which texture coordinates the arrays carry.
enum class TexCoordChoice { Primary, Secondary, None };
// One glDrawElements of every face from client arrays (locked when compiled arrays
// exist), the vertices taken from `positions` (the object's own, or a fur shell's
// snapshot of them).
void drawArrays(const Object& object, const std::vector<Vec3>& positions, TexCoordChoice coords);
// The same triangles between glBegin and glEnd (the silhouette's line pass).
void drawImmediate(const Object& object, const std::vector<Vec3>& positions, TexCoordChoice coords);
