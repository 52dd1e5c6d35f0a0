// What one 3DS load carries between the loader's files: the bytes, the scene being
// filled, the first refusal, what was left out or found cut short, and the running
// state the format keeps across chunks (the colour read last, the keyframer's current
// and previous node). Internal to models/.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "models/chunk_ids.h"
#include "render/scene.h"
#include "resources/bytes.h"

// The kinds of loss the loader reports, each once per file however often it happens.
enum class Loss : uint8_t {
    FileCutShort,       // a chunk claims bytes past the end of the file
    PastParent,         // a chunk runs past the end of the chunk that holds it
    Misplaced,          // a chunk where the loader does not read it (a nested editor, an early keyframer)
    PartsStopped,       // a chunk that is no part ends the parts of an object or a mesh early
    CountPastChunk,     // a list counts more elements than its chunk holds
    ShortRecord,        // a light, camera, colour, axes, range, pivot or node header too short to read
    ListReplaced,       // a second vertex or face list in one mesh replaces the first
    FacesDropped,       // faces naming vertices the mesh does not have
    TexCoordsIgnored,   // texture coordinates before the vertices, or more than the vertices
    LightsOverLimit,    // more lights than a scene keeps
    Count
};

// The records of each name, kept as records are added and renamed, so that a file
// of many keyframer nodes does not search every record for each of them.
struct NameIndex {
    std::unordered_map<std::string, std::set<int32_t>> records;
};

struct LossNote {
    uint32_t times = 0;
    std::string first;  // the first occurrence, in words, with its offset
};

struct LoadState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    Scene* scene = nullptr;
    std::string error;  // the first refusal; every chunk walk stops once it is set
    std::array<LossNote, size_t(Loss::Count)> losses;

    // The scene's objects, cameras and lights by name.
    NameIndex objectNames, cameraNames, lightNames;
    // The parent walk's marks: object k was met in the walk numbered climbMark[k].
    std::vector<uint32_t> climbMark;
    uint32_t climbs = 0;

    // A light or the ambient light without a colour chunk of its own takes this one.
    std::array<float, 3> lastColour{};

    // Keyframer: the node being read, the last node whose header named an object.
    std::string currentName;
    std::string previousName;
    uint16_t previousParent = chunk3ds::NoParent;
    int32_t headerObject = -1;  // object found by the last node header, -1 for none

    bool failed() const { return !error.empty(); }
};

// Records a loss; only the first of each kind keeps its words, the others are counted.
void noteLoss(LoadState& s, Loss kind, const std::string& what);
// The losses as report lines, in the order of the kinds.
std::vector<std::string> lossLines(const LoadState& s);

// "0x4110 at offset 26" and the like, for messages.
std::string chunkPlace(uint16_t id, uint64_t offset);
// "1 face", "3 faces": a number with its noun, for messages.
std::string counted(size_t n, const char* one, const char* many);
// A record's name in quotes, for messages.
std::string quotedName(const std::string& name);

// A zero-terminated name read within the data, stored cut to MaxRecordName bytes.
std::string readName(ByteReader& r);

// Record i of its list is called `name` now: added, or renamed from `from`.
void nameRecord(NameIndex& index, int32_t i, const std::string& name);
void renameRecord(NameIndex& index, int32_t i, const std::string& from, const std::string& name);

// Index of the first object, camera or light with this name, or -1.
int32_t findObject(const LoadState& s, const std::string& name);
int32_t findCamera(const LoadState& s, const std::string& name);
int32_t findLight(const LoadState& s, const std::string& name);
