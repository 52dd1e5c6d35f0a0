// Builds 3DS files byte by byte for the loader's tests: chunks with their headers,
// the common chunk bodies, and ways to break them.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "models/chunk_ids.h"
#include "render/scene.h"

namespace fixture {

using Bytes = std::vector<uint8_t>;

Bytes u16(uint16_t v);
Bytes u32(uint32_t v);
Bytes floats(std::initializer_list<float> values);
// The bytes of the text and a terminating zero.
Bytes name(const std::string& text);
Bytes cat(std::initializer_list<Bytes> parts);

// A chunk: header with the length of everything, then the parts.
Bytes chunk(uint16_t id, std::initializer_list<Bytes> parts = {});
// A header claiming `length` bytes, followed by the parts (whatever their size).
Bytes chunkWithLength(uint16_t id, uint32_t length, std::initializer_list<Bytes> parts = {});

Bytes vertices(const std::vector<Vec3>& v);
// Three corners and the flags word per face.
struct Face {
    uint16_t a, b, c, flags;
};
Bytes faces(const std::vector<Face>& f);
Bytes texCoords(const std::vector<std::pair<float, float>>& uv);
Bytes localAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin);
// A named object holding one mesh made of the parts.
Bytes mesh(const std::string& objectName, std::initializer_list<Bytes> parts);
Bytes light(const std::string& objectName, const Vec3& position, std::initializer_list<Bytes> after = {});
Bytes camera(const std::string& objectName, const Vec3& position, const Vec3& target, float roll, float lens);
Bytes colour(float r, float g, float b, uint16_t id = chunk3ds::ColourFloat);

// One key of a track: spline flags, the floats they announce, then the value.
struct Key {
    uint32_t frame;
    uint16_t flags;
    std::vector<float> spline;
    std::vector<float> value;
};
Bytes track(uint16_t id, const std::vector<Key>& keys);
// A track whose header promises `count` keys.
Bytes trackClaiming(uint16_t id, uint32_t count, const std::vector<Key>& keys);
Bytes nodeHeader(const std::string& nodeName, uint16_t parent);
Bytes node(uint16_t id, const std::string& nodeName, uint16_t parent, std::initializer_list<Bytes> parts = {});

// Main chunk holding an editor chunk with these parts, then (when given) a keyframer
// with these parts after the editor, as exporters write it.
Bytes modelFile(std::initializer_list<Bytes> editorParts, std::initializer_list<Bytes> keyframerParts = {});

// Loads bytes, expecting the loader to accept them.
Scene loadAccepted(const Bytes& file);

}  // namespace fixture
