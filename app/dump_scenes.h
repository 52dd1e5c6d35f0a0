// gltolv --dump-scenes: runs the loading stages up to the scene sections without
// playing, and writes the loaded scenes as JSON for tests and checks.
#pragma once
#include <string>

// Loading stages 0 to 2 (progress screen, materials, scenes), then the scenes'
// JSON into `path` ("-" for standard output). Returns the exit status: 0, or 1
// when the file cannot be written.
int dumpScenesAfterLoading(const std::string& path);
