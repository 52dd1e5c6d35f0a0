// Byte-by-byte 3DS fixtures.
#include "chunk_builder.h"

#include <gtest/gtest.h>

#include "models/load3ds.h"
#include "resources/bytes.h"

namespace fixture {

namespace {
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
}  // namespace

// Little-endian: u16(0x4110) gives 0x10, then 0x41.
Bytes u16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }

// Low byte first, as in u16.
Bytes u32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// Each float goes through ByteWriter::f32, four bytes per value.
Bytes floats(std::initializer_list<float> values) {
    Bytes out;
    ByteWriter w{out};
    for (float v : values) w.f32(v);
    return out;
}

Bytes name(const std::string& text) {
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) append(out, p);
    return out;
}

// Writes whatever length it is given, so tests can build headers that disagree with the bytes that
// follow.
Bytes chunkWithLength(uint16_t id, uint32_t length, std::initializer_list<Bytes> parts) {
    return cat({u16(id), u32(length), cat(parts)});
}

// The length adds chunk3ds::HeaderBytes to the body size, so it covers the id and length words as
// well as the body.
Bytes chunk(uint16_t id, std::initializer_list<Bytes> parts) {
    const Bytes body = cat(parts);
    return chunkWithLength(id, uint32_t(body.size() + chunk3ds::HeaderBytes), {body});
}

// A 16-bit count, then x, y and z floats per vertex.
Bytes vertices(const std::vector<Vec3>& v) {
    Bytes body = u16(uint16_t(v.size()));
    for (const Vec3& p : v) append(body, floats({p.x, p.y, p.z}));
    return chunk(chunk3ds::Vertices, {body});
}

// A 16-bit count, then three corner indices and the flags word per face, 8 bytes each.
Bytes faces(const std::vector<Face>& f) {
    Bytes body = u16(uint16_t(f.size()));
    for (const Face& x : f) append(body, cat({u16(x.a), u16(x.b), u16(x.c), u16(x.flags)}));
    return chunk(chunk3ds::Faces, {body});
}

Bytes texCoords(const std::vector<std::pair<float, float>>& uv) {
    Bytes body = u16(uint16_t(uv.size()));
    for (const auto& [u, v] : uv) append(body, floats({u, v}));
    return chunk(chunk3ds::TexCoords, {body});
}

Bytes localAxes(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& o) {
    // Twelve floats: the three axes, then the origin.
    return chunk(chunk3ds::LocalAxes, {floats({x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z, o.x, o.y, o.z})});
}

Bytes mesh(const std::string& objectName, std::initializer_list<Bytes> parts) {
    // The mesh chunk sits inside a named object, after the object's zero-terminated name.
    return chunk(chunk3ds::NamedObject, {name(objectName), chunk(chunk3ds::TriMesh, parts)});
}

Bytes light(const std::string& objectName, const Vec3& p, std::initializer_list<Bytes> after) {
    // The position comes first, then any sub-chunks such as a colour.
    return chunk(chunk3ds::NamedObject, {name(objectName), chunk(chunk3ds::Light, {floats({p.x, p.y, p.z}), cat(after)})});
}

Bytes camera(const std::string& objectName, const Vec3& p, const Vec3& t, float roll, float lens) {
    return chunk(chunk3ds::NamedObject,
                 {name(objectName), chunk(chunk3ds::Camera, {floats({p.x, p.y, p.z, t.x, t.y, t.z, roll, lens})})});
}

Bytes colour(float r, float g, float b, uint16_t id) { return chunk(id, {floats({r, g, b})}); }

// The header is a zero flags word, 8 zero bytes and the key count. Count may differ from
// keys.size(), so tests can claim more or fewer keys than are written. Each key writes its frame,
// its flags, its spline floats and then its value floats.
Bytes trackClaiming(uint16_t id, uint32_t count, const std::vector<Key>& keys) {
    Bytes body = cat({u16(0), Bytes(8, 0), u32(count)});
    for (const Key& k : keys) {
        append(body, cat({u32(k.frame), u16(k.flags)}));
        for (float f : k.spline) append(body, floats({f}));
        for (float f : k.value) append(body, floats({f}));
    }
    return chunk(id, {body});
}

Bytes track(uint16_t id, const std::vector<Key>& keys) { return trackClaiming(id, uint32_t(keys.size()), keys); }

Bytes nodeHeader(const std::string& nodeName, uint16_t parent) {
    // The name, two fixed words, then the parent index.
    return chunk(chunk3ds::NodeHeader, {name(nodeName), u16(0x4000), u16(0), u16(parent)});
}

Bytes node(uint16_t id, const std::string& nodeName, uint16_t parent, std::initializer_list<Bytes> parts) {
    return chunk(id, {nodeHeader(nodeName, parent), cat(parts)});
}

Bytes modelFile(std::initializer_list<Bytes> editorParts, std::initializer_list<Bytes> keyframerParts) {
    const Bytes editor = chunk(chunk3ds::Editor, editorParts);
    // With no keyframer parts, the file holds only the editor.
    if (keyframerParts.size() == 0) return chunk(chunk3ds::Main, {editor});
    return chunk(chunk3ds::Main, {editor, chunk(chunk3ds::Keyframer, keyframerParts)});
}

Scene loadAccepted(const Bytes& file) {
    Scene scene;
    const Load3dsResult r = load3dsBytes(file.data(), file.size(), scene);
    // A refusal is reported as a test failure, yet the scene is still returned.
    EXPECT_TRUE(r.ok) << r.error;
    return scene;
}

}  // namespace fixture
