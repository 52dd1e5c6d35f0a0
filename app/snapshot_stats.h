// gltolv --snapshot F OUT.png --stats OUT.json: what the renderer saw while drawing
// the snapshot (draw counters; per scene the camera used, every object's visibility,
// screen factor and window corners, every light's window position) as JSON, for
// tests and checks. The keys are listed in docs/snapshot-stats.md.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "render/scene.h"

struct DrawCounters {
    uint32_t objects = 0;
    uint32_t polygons = 0;
    uint32_t particleSystems = 0;
};

std::string snapshotStatsJson(int32_t frame, const DrawCounters& counters, const std::vector<Scene>& scenes);

// Writes the JSON of the scene list and the current draw counters into `path`
// ("-" for standard output). False, with a message on standard error, when it
// cannot be written.
bool writeSnapshotStats(const std::string& path, int32_t frame);
