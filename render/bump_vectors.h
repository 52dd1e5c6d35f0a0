// The per-frame data of a bump-mapped object: the animated bump picture, and per
// vertex the direction towards the scene's lights, carried as a colour for the DOT3
// combiner or turned into a small shift of the second texture coordinates for the
// emboss emulation.
#pragma once
#include <cstdint>

#include "render/frame_view.h"
#include "render/scene.h"

// How far the emboss copy is shifted along the tangents per unit of light direction.
constexpr float EmbossShift = 0.006f;

// The summed unit directions from vertex v towards the first lightCount lights,
// divided by lightCount when there are several. With facingOnly a light counts only
// when it is in front of the surface (dot(normal, light - v) > 0).
Vec3 bumpLightSum(const Vec3& v, const Vec3& normal, int32_t lightCount, const LightTable& lights, bool facingOnly);

// The DOT3 colour of a light direction: 0.5 x (1 + L) per component.
Vec3 dot3Colour(const Vec3& light);

// Fills bumpColours (DOT3) or texCoords2 (emboss) for the vertices at `positions`
// (the object's, or a fur shell's snapshot) for the current capabilities and
// refreshes the animated bump picture into the bump textures.
void computeBumpVectors(Object& object, const std::vector<Vec3>& positions, int32_t frame, int32_t lightCount, const LightTable& lights);
