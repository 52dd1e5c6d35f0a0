// What one 3DS load carries between the loader's files: the bytes, the scene being
// filled, the first refusal, and the running state the format keeps across chunks
// (the colour read last, the keyframer's current and previous node). Internal to models/.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "models/chunk_ids.h"
#include "render/scene.h"
#include "resources/bytes.h"

struct LoadState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    Scene* scene = nullptr;
    std::string error;  // the first refusal; every chunk walk stops once it is set

    // A light or the ambient light without a colour chunk of its own takes this one.
    std::array<float, 3> lastColour{};

    // Keyframer: the node being read, the last node whose header named an object.
    std::string currentName;
    std::string previousName;
    uint16_t previousParent = chunk3ds::NoParent;
    int32_t headerObject = -1;  // object found by the last node header, -1 for none

    bool failed() const { return !error.empty(); }
};

// A reader from byte `pos` to the end of the file: counted data is read up to the end
// of the file, not of its chunk, and never past it.
ByteReader readerAt(const LoadState& s, size_t pos);

// A zero-terminated name read within the data, stored cut to MaxRecordName bytes.
std::string readName(ByteReader& r);

// Index of the first object, camera or light with this name, or -1.
int32_t findObject(const Scene& scene, const std::string& name);
int32_t findCamera(const Scene& scene, const std::string& name);
int32_t findLight(const Scene& scene, const std::string& name);
