// The loaded scenes as JSON: settings, objects with their effect settings and set-up
// results, lights and particle systems (gltolv --dump-scenes; docs/dump-scenes.md
// lists the keys). Writing the file is the caller's job.
#pragma once
#include <string>
#include <vector>

#include "render/scene.h"

std::string scenesToJson(const std::vector<Scene>& scenes);
