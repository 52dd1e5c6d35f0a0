// gltolv-tool check: the names a 3DS model gives its scene (objects, lights,
// cameras), found by walking its chunks the way the model loader walks them.
#include <algorithm>

#include "resources/bytes.h"
#include "tools/check/check.h"

namespace check {

namespace {

constexpr size_t ChunkHeaderBytes = 6;  // id (u16), length with the header (u32)

// The next chunk of `r`: its id and its body, which ends where the chunk's length
// says or where `r` ends, whichever comes first (a chunk that runs past its parent
// ends the parent too). False when there is no header, or its length cannot hold the
// header itself. `start` is the reader at the body, running on to the end of `r`.
bool nextChunk(ByteReader& r, uint16_t& id, ByteReader& body, ByteReader* start = nullptr) {
    if (r.left() < ChunkHeaderBytes) return false;
    id = r.u16();
    uint32_t length = r.u32();
    if (length < ChunkHeaderBytes) return false;
    if (start) *start = r;
    body = r.chunk(length - ChunkHeaderBytes);
    return true;
}

// A zero-terminated name, upper case.
std::string upperName(ByteReader& r) {
    std::string s = r.zeroTerminated();
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return s;
}

struct ChunkWalk {
    ModelNames& names;
    int lastFound = -1;  // object found by the last keyframer node header

    void namedObject(ByteReader r) {
        std::string objectName = upperName(r);
        uint16_t id;
        ByteReader body;
        while (nextChunk(r, id, body) && id >= 0x4001 && id <= 0x4FFF) {
            if (id == 0x4100) names.objects.push_back(objectName);
            else if (id == 0x4600) {
                ++names.lightsInFile;
                if (int(names.lights.size()) < MaxSceneLights) names.lights.push_back(objectName);
            } else if (id == 0x4700) {
                names.cameras.push_back(objectName);
            }
        }
    }

    void node(ByteReader r) {
        uint16_t id;
        ByteReader body;
        while (nextChunk(r, id, body)) {
            if (id == 0xB010) {
                std::string current = upperName(body);
                if (current == "$$$DUMMY") names.objects.push_back(current);
                auto it = std::find(names.objects.begin(), names.objects.end(), current);
                lastFound = it == names.objects.end() ? -1 : int(it - names.objects.begin());
            } else if (id == 0xB011 && lastFound >= 0) {
                names.objects[size_t(lastFound)] = upperName(body);
            }
        }
    }

    void keyframer(ByteReader r) {
        uint16_t id;
        ByteReader body;
        while (nextChunk(r, id, body))
            if (id >= 0xB002 && id <= 0xB005) node(body);
    }

    void editor(ByteReader r) {
        uint16_t id;
        ByteReader body;
        while (nextChunk(r, id, body)) {
            if (id == 0x4000) namedObject(body);
            else if (id == 0xB000) keyframer(body);
        }
    }
};

}  // namespace

bool scanModel(const std::vector<uint8_t>& bytes, ModelNames& names, std::string& problem) {
    names = ModelNames{};
    ChunkWalk walk{names};
    ByteReader file{bytes.data(), bytes.size()};
    uint16_t id = 0;
    ByteReader body;
    if (!nextChunk(file, id, body) || id != 0x4D4D) {
        problem = "does not start with a 3DS main chunk (4D4D), so the loader reads nothing from it";
        return false;
    }
    // The main chunk's body is walked to the end of the file, whatever its length says.
    ByteReader main{bytes.data(), bytes.size(), ChunkHeaderBytes};
    ByteReader toEnd;
    while (nextChunk(main, id, body, &toEnd)) {
        // The editor scan runs from the editor's first sub-chunk to the end of the file.
        if (id == 0x3D3D) walk.editor(toEnd);
    }
    return true;
}

}  // namespace check
