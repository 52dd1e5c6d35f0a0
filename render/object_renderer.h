// Draws one object of a scene under the current modelview matrix: visibility,
// per-frame derived data, and the texture, environment, gloss, toon and silhouette
// passes in a single-pass form (multitexture and combine) or a multi-pass one. It
// restores every piece of GL state it touches and counts what it draws.
#pragma once
#include <array>
#include <cstdint>

#include "render/scene.h"

// Light positions in the object's local space, light i in entry i.
using LightTable = std::array<Vec3, MaxSceneLights>;

void drawObject(Object& object, const Scene& scene, int32_t frame, const LightTable& lights);

// Which texture coordinates the arrays carry.
enum class TexCoordChoice { Primary, Secondary, None };
// One glDrawElements of every face from client arrays (locked when compiled arrays exist).
void drawArrays(const Object& object, TexCoordChoice coords);
// The same triangles between glBegin and glEnd (the silhouette's line pass).
void drawImmediate(const Object& object, TexCoordChoice coords);
