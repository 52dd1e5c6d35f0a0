// gltolv-tool check: the names a 3DS model gives its scene (objects, lights,
// cameras), found by walking its chunks the way the model loader walks them.
#include <algorithm>

#include "tools/check/check.h"

namespace check {

namespace {

struct ChunkWalk {
    const std::vector<uint8_t>& bytes;
    ModelNames& names;
    int lastFound = -1;  // object found by the last keyframer node header

    uint16_t u16(size_t at) const { return uint16_t(bytes[at] | bytes[at + 1] << 8); }
    uint32_t u32(size_t at) const {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    }

    // Reads chunk header at `at` inside [.., end): false when there is none or its
    // length cannot hold its own header.
    bool header(size_t at, size_t end, uint16_t& id, size_t& length) const {
        if (at + 6 > end) return false;
        id = u16(at);
        length = u32(at + 2);
        return length >= 6;
    }

    // A zero-terminated name starting at `at`, upper case; `at` moves past the zero.
    std::string name(size_t& at, size_t end) const {
        std::string s;
        while (at < end && bytes[at] != 0) {
            char c = char(bytes[at++]);
            if (c >= 'a' && c <= 'z') c = char(c - 32);
            s.push_back(c);
        }
        if (at < end) ++at;
        return s;
    }

    void namedObject(size_t at, size_t end) {
        std::string objectName = name(at, end);
        uint16_t id;
        size_t length;
        while (header(at, end, id, length) && id >= 0x4001 && id <= 0x4FFF) {
            if (id == 0x4100) names.objects.push_back(objectName);
            else if (id == 0x4600) {
                ++names.lightsInFile;
                if (int(names.lights.size()) < MaxSceneLights) names.lights.push_back(objectName);
            } else if (id == 0x4700) {
                names.cameras.push_back(objectName);
            }
            if (length > end - at) break;
            at += length;
        }
    }

    void node(size_t at, size_t end) {
        uint16_t id;
        size_t length;
        while (header(at, end, id, length)) {
            size_t stop = std::min(end, at + std::min(length, end - at));
            size_t p = at + 6;
            if (id == 0xB010) {
                std::string current = name(p, stop);
                if (current == "$$$DUMMY") names.objects.push_back(current);
                auto it = std::find(names.objects.begin(), names.objects.end(), current);
                lastFound = it == names.objects.end() ? -1 : int(it - names.objects.begin());
            } else if (id == 0xB011 && lastFound >= 0) {
                names.objects[size_t(lastFound)] = name(p, stop);
            }
            if (length > end - at) break;
            at += length;
        }
    }

    void keyframer(size_t at, size_t end) {
        uint16_t id;
        size_t length;
        while (header(at, end, id, length)) {
            size_t stop = at + std::min(length, end - at);
            if (id >= 0xB002 && id <= 0xB005) node(at + 6, stop);
            if (length > end - at) break;
            at += length;
        }
    }

    // The editor scan runs from the editor's first sub-chunk to the end of the file.
    void editor(size_t at, size_t end) {
        uint16_t id;
        size_t length;
        while (header(at, end, id, length)) {
            size_t stop = at + std::min(length, end - at);
            if (id == 0x4000) namedObject(at + 6, stop);
            else if (id == 0xB000) keyframer(at + 6, stop);
            if (length > end - at) break;
            at += length;
        }
    }
};

}  // namespace

bool scanModel(const std::vector<uint8_t>& bytes, ModelNames& names, std::string& problem) {
    names = ModelNames{};
    ChunkWalk walk{bytes, names};
    uint16_t id = 0;
    size_t length = 0;
    if (!walk.header(0, bytes.size(), id, length) || id != 0x4D4D) {
        problem = "does not start with a 3DS main chunk (4D4D), so the loader reads nothing from it";
        return false;
    }
    size_t at = 6, end = bytes.size();
    while (walk.header(at, end, id, length)) {
        if (id == 0x3D3D) walk.editor(at + 6, end);
        if (length > end - at) break;
        at += length;
    }
    return true;
}

}  // namespace check
