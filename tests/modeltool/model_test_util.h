// Shared by the model tool's tests: reading a source, and a small walker over the
// written chunks that checks every length against its parent.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/bytes.h"
#include "tools/model/model.h"

namespace modeltest {

inline ModelSource parse(const std::string& text) {
    ModelSource m;
    std::string error;
    EXPECT_TRUE(parseModelSource(text, m, error)) << error;
    return m;
}

inline std::vector<uint8_t> compile(const std::string& text) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(compileModelSource(text, bytes, error)) << error;
    return bytes;
}

// One chunk: its body up to the first sub-chunk in `data`, and the sub-chunks.
struct Chunk {
    uint16_t id = 0;
    size_t offset = 0;
    std::vector<uint8_t> data;
    std::vector<Chunk> children;

    ByteReader reader() const { return ByteReader{data.data(), data.size()}; }
    // The n-th child with this id, or null.
    const Chunk* child(uint16_t want, size_t n = 0) const {
        for (const Chunk& c : children)
            if (c.id == want && n-- == 0) return &c;
        return nullptr;
    }
    std::vector<const Chunk*> all(uint16_t want) const {
        std::vector<const Chunk*> r;
        for (const Chunk& c : children)
            if (c.id == want) r.push_back(&c);
        return r;
    }
    std::vector<uint16_t> ids() const {
        std::vector<uint16_t> r;
        for (const Chunk& c : children) r.push_back(c.id);
        return r;
    }
};

// Bytes before the sub-chunks of a container; -1: not a container; -2: a
// zero-terminated name.
inline int prefixOf(uint16_t id) {
    switch (id) {
    case 0x4D4D:
    case 0x3D3D:
    case 0x2100:
    case 0x4100:
    case 0xB000:
    case 0xB002:
    case 0xB003:
    case 0xB004:
    case 0xB005: return 0;
    case 0x4000: return -2;
    case 0x4600: return 12;
    default: return -1;
    }
}

// Reads the chunks of [data + begin, data + end): each must hold its header, fit in
// what its parent has left, and the sub-chunks of a container must fill it exactly.
inline bool walkChunks(const std::vector<uint8_t>& bytes, size_t begin, size_t end, std::vector<Chunk>& out,
                       std::string& error) {
    size_t at = begin;
    while (at < end) {
        if (end - at < 6) {
            error = "a chunk header cut short at " + std::to_string(at);
            return false;
        }
        Chunk c;
        c.id = uint16_t(bytes[at] | bytes[at + 1] << 8);
        const uint32_t length = uint32_t(bytes[at + 2]) | uint32_t(bytes[at + 3]) << 8 | uint32_t(bytes[at + 4]) << 16 |
                                uint32_t(bytes[at + 5]) << 24;
        c.offset = at;
        if (length < 6 || length > end - at) {
            error = "chunk " + std::to_string(c.id) + " at " + std::to_string(at) + " has length " +
                    std::to_string(length) + " with " + std::to_string(end - at) + " bytes left";
            return false;
        }
        size_t body = at + 6, stop = at + length, prefix = stop - body;
        const int kind = prefixOf(c.id);
        if (kind == -2) {
            prefix = 0;
            while (body + prefix < stop && bytes[body + prefix] != 0) ++prefix;
            ++prefix;  // the zero
        } else if (kind >= 0) {
            prefix = size_t(kind);
        }
        if (prefix > stop - body) {
            error = "chunk " + std::to_string(c.id) + " is shorter than its own data";
            return false;
        }
        c.data.assign(bytes.begin() + long(body), bytes.begin() + long(body + prefix));
        if (kind != -1 && !walkChunks(bytes, body + prefix, stop, c.children, error)) return false;
        out.push_back(std::move(c));
        at = stop;
    }
    return true;
}

// The whole file as one main chunk.
inline Chunk walkFile(const std::vector<uint8_t>& bytes) {
    std::vector<Chunk> top;
    std::string error;
    EXPECT_TRUE(walkChunks(bytes, 0, bytes.size(), top, error)) << error;
    EXPECT_EQ(top.size(), 1u);
    return top.empty() ? Chunk{} : top[0];
}

struct Key {
    uint32_t frame = 0;
    uint16_t splineFlags = 0;
    std::vector<float> spline;
    std::vector<float> value;
};

// The keys of a track chunk; its bytes must be exactly used up.
inline std::vector<Key> readTrack(const Chunk& c, size_t values) {
    ByteReader r = c.reader();
    r.u16();
    r.skip(8);
    const uint32_t n = r.u32();
    std::vector<Key> keys;
    for (uint32_t i = 0; i < n && r.ok(); ++i) {
        Key k;
        k.frame = r.u32();
        k.splineFlags = r.u16();
        for (int bit = 0; bit < 16; ++bit)
            if (k.splineFlags & (1u << bit)) k.spline.push_back(r.f32());
        for (size_t v = 0; v < values; ++v) k.value.push_back(r.f32());
        keys.push_back(k);
    }
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.left(), 0u) << "track " << c.id;
    return keys;
}

inline std::string nameOf(const Chunk& c) {
    ByteReader r = c.reader();
    return r.zeroTerminated();
}

// Quaternions in double, scalar first, kept apart from the tool's own arithmetic.
struct Q {
    double w = 1, x = 0, y = 0, z = 0;
};
inline Q axisAngle(double radians, double x, double y, double z) {
    const double s = std::sin(radians / 2);
    return {std::cos(radians / 2), x * s, y * s, z * s};
}
inline Q mul(const Q& a, const Q& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
inline double distance(const Q& a, const Q& b) {
    return std::max({std::fabs(a.w - b.w), std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

}  // namespace modeltest
