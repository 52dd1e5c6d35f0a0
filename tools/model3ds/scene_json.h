// A loaded scene as JSON, for gltolv-tool 3ds dump: every record the model loader
// fills, in file order, with snake_case keys. Floats print so that they read back
// exactly (at least four decimals), non-finite ones as null; names are bytes, one
// character (U+0000..U+00FF) per byte.
#pragma once
#include <string>
#include <vector>

#include "render/scene.h"

// The scene, after a "warnings" list: what the loader left out or found cut short.
std::string sceneJson(const Scene& scene, const std::vector<std::string>& warnings);
// {"error": "..."} for a file the loader refused, with "warnings" when there were any
// before the refusal.
std::string errorJson(const std::string& message, const std::vector<std::string>& warnings);
