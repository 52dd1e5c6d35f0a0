// Reads 3D Studio model files (.3DS chunk files) into a scene: meshes, keyframer
// dummies, cameras, lights, their key tracks, normals and bounding boxes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/scene.h"

struct Load3dsResult {
    bool ok = true;     // false: the file was refused (the scene keeps what was read)
    std::string error;  // why, with the byte offset where it helps
};

// Loads the model named `name` through the package files into `scene` (whose
// defaults stay as they are: the scene record is created by its caller). A missing
// file leaves the scene empty.
Load3dsResult load3ds(const char* name, Scene& scene);
// The same from bytes in memory (tools, tests, fuzzing).
Load3dsResult load3dsBytes(const uint8_t* data, size_t size, Scene& scene);
