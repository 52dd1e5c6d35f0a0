// The base passes of a bump-mapped object in its three forms: DOT3 per pixel (with
// the refraction variant), the emboss emulation in one pass over two texture units,
// and the emboss emulation in two or three passes.
#pragma once

#include "render/scene.h"

struct ObjectDrawState;

enum class BumpForm { Dot3, EmbossOnePass, EmbossPasses };

// The form the current capabilities allow: DOT3 needs a second unit and the
// combiner; one-pass emboss a second unit with combine or add.
BumpForm bumpForm();

// Draws the base of a bump-mapped object with the arrays of this frame (bumpColours
// or texCoords2, and the refraction coordinates), starting from the object
// renderer's state; ends on unit 0 with blending off. Combiner settings, fog colour
// and unit 1 are left as they were found.
void drawBumpPasses(Object& object, const ObjectDrawState& state);
