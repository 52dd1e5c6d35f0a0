// Track chunks: a header, then keys of varying size (a float for each spline flag
// set), read while whole keys are there.
#include "models/key_tracks.h"

#include <algorithm>
#include <bit>

#include "models/rotation_keys.h"

namespace {

constexpr float DefaultTension = 0.5f;  // the tangent scale of keys without a tension

struct FileKey {
    int32_t frame = 0;
    float tangentScale = DefaultTension;
    float value[4] = {};
};

// The keys of a track chunk with `values` floats each, as many as are whole before
// the end of the file (at most the count the header gives).
std::vector<FileKey> readKeys(const LoadState& s, const Chunk& c, int values) {
    ByteReader r = readerAt(s, size_t(c.dataStart()));
    std::vector<FileKey> keys;
    if (r.left() < chunk3ds::TrackHeaderBytes) return keys;
    r.skip(10);  // track flags and 8 bytes nobody reads
    const uint32_t count = r.u32();
    const size_t valueBytes = size_t(values) * 4;
    keys.reserve(std::min<size_t>(count, r.left() / (chunk3ds::KeyHeaderBytes + valueBytes)));
    for (uint32_t i = 0; i < count; ++i) {
        if (r.left() < chunk3ds::KeyHeaderBytes) break;
        FileKey k;
        k.frame = r.i32();
        const uint16_t flags = r.u16();
        const int extras = std::popcount(unsigned(flags & ((1u << chunk3ds::KeySplineBits) - 1)));
        if (r.left() < size_t(extras) * 4 + valueBytes) break;
        for (int bit = 0; bit < chunk3ds::KeySplineBits; ++bit) {
            if (!(flags & (1u << bit))) continue;
            const float v = r.f32();
            if (bit == 0) k.tangentScale = v;
        }
        for (int v = 0; v < values; ++v) k.value[v] = r.f32();
        keys.push_back(k);
    }
    return keys;
}

void fillTrack(const std::vector<FileKey>& keys, bool scalar, KeyTrack& track) {
    trackInit(track, int32_t(keys.size()));
    for (const FileKey& k : keys)
        trackAddKey(track, k.frame, k.tangentScale, k.value[0], scalar ? 0.0f : k.value[1],
                    scalar ? 0.0f : k.value[2]);
    trackDeriveTangents(track);
}

}  // namespace

void readVectorTrack(const LoadState& s, const Chunk& c, KeyTrack& track) { fillTrack(readKeys(s, c, 3), false, track); }

void readScalarTrack(const LoadState& s, const Chunk& c, KeyTrack& track) { fillTrack(readKeys(s, c, 1), true, track); }

void readRotationTrack(const LoadState& s, const Chunk& c, RotationTrack& track) {
    const std::vector<FileKey> keys = readKeys(s, c, 4);
    rotationTrackInit(track, int32_t(keys.size()));
    Quaternion q;
    for (const FileKey& k : keys) {
        q = quatMultiply(q, quatFromAxisAngle(k.value[0], k.value[1], k.value[2], k.value[3]));
        rotationTrackAddKey(track, k.frame, q);
    }
    deriveRotationControls(track);
}
