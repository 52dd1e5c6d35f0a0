// A loaded scene as JSON, for gltolv-tool 3ds dump: every record the model loader
// fills, in file order, with snake_case keys. Floats print so that they read back
// exactly (at least four decimals), non-finite ones as null; names are bytes, one
// character (U+0000..U+00FF) per byte.
#pragma once
#include <string>

#include "render/scene.h"

std::string sceneJson(const Scene& scene);
// {"error": "..."} for a file the loader refused.
std::string errorJson(const std::string& message);
