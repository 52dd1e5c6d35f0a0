// Reads 3D Studio model files (.3DS chunk files) into a scene: meshes, keyframer
// dummies, cameras, lights, their key tracks, normals and bounding boxes. Every byte
// of the file is read into the scene at most once, every chunk within its own length,
// and what the reading leaves out or finds cut short is said once per file.
// Materials, effects and drawing set-up are left to the scene sections (scenes/) and
// the renderer; the chunk layout itself is named in models/chunk_ids.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/scene.h"

struct Load3dsResult {
    bool ok = true;     // false: the file was refused (the scene keeps what was read)
    std::string error;  // why, with the byte offset of the broken chunk
    // What was left out of the scene or found cut short, one line per kind of loss
    // (its first occurrence with the offset, and how many more there were); empty for
    // a file read whole.
    std::vector<std::string> warnings;
};

// Loads the model named `name` through the package files into `scene`. The model's
// parts of the scene (objects, cameras, lights, ambient colour, keyframe range) are
// replaced; its other fields (name, fog, shadow settings) stay as the caller set them.
// A missing file, or one that does not start with a main chunk, gives an empty model.
Load3dsResult load3ds(const char* name, Scene& scene);
// The same from bytes in memory (tools, tests, fuzzing).
Load3dsResult load3dsBytes(const uint8_t* data, size_t size, Scene& scene);

// The one message about a file the player and the tools print: the refusal and the
// losses of `result`, for the model named `file`; empty when the file was read whole.
std::string load3dsMessage(const std::string& file, const Load3dsResult& result);
